// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/playerpreferences.h"
#include "library/replaygainlookup.h"

#include <QIcon>
#include <QObject>
#include <QStringList>

class AudioPlayer;
class MusicStatus;
class PlayQueue;
class QTimer;
class ViewHost;

// The Music view's play list: plays a list of files one after the other (in order or shuffled,
// repeated or not), a single file on its own, and keeps the window's caption and play button
// telling what plays. The file after the current one is prepared in the player ahead of its
// turn, so songs follow one another without a gap.
class MusicPlayback final : public QObject {
    Q_OBJECT
public:
    MusicPlayback(ViewHost& host, AudioPlayer& player, MusicStatus& status, QObject* parent);

    // Empties the play list.
    void Reset();
    // Plays these files from the first, as the running play list.
    void PlayList(const QStringList& paths);
    // Ends the running play list, or the file playing on its own; the caption names no file.
    void Stop();
    // A play list is running.
    bool IsPlaying() const { return Playing; }
    // Plays one file at once, outside the play list.
    void PlayFile(const QString& path);
    void SkipToNext();
    void SkipToPrevious();
    // Plays a row of the play list at once (a double-click in the queue).
    void PlayRow(int row);
    // The player opened a file a moment ago: now it plays.
    void StartOpenedFile();
    // The current file played to its end.
    void FileEnded();
    // The current file played to its end and the prepared one plays now.
    void FileAdvanced();
    // The player could not open or play the current file: a notice, then the next file.
    void FileFailed();
    // The file opened last in the player, from the play list or by PlayFile.
    const QString& CurrentFile() const { return m_currentFile; }
    // The file the player plays or holds paused; empty when it is stopped.
    const QString& PlayingFile() const { return m_playingFile; }
    PlayQueue& Queue() { return *m_queue; }

    const PlayerPreferences& Preferences() const { return m_preferences; }
    void SetPreferences(const PlayerPreferences& preferences);
    void SetVolume(int percent);
    void SetShuffle(bool on);
    void SetRepeat(RepeatMode mode);
    void SetReplayGain(ReplayGainMode mode);
    void SetQueueShown(bool shown);

signals:
    // Another file was opened, or the same one again.
    void CurrentFileChanged();
    // The player started, stopped or went on to another file.
    void PlayingFileChanged(const QString& path);
    void PreferencesChanged();

private:
    // ended: the current file played to its end (a repeated song plays again); else the user
    // skipped it.
    void PlayNext(bool ended);
    // The list ran out: the player stops, the caption names no file, the list starts again next time.
    void endList();
    void StopPlaying();
    void SetPlayButton(int glyph, const QString& hint);
    void openRow(int row, bool back);
    void openFile(const QString& path, double gainDecibels);
    void nameInCaption(const QString& path);
    // Prepares the file that follows the playing row of the list, when the list plays.
    void prepareNext();
    void followPlayer();

    ViewHost& m_host;
    AudioPlayer& m_player;
    MusicStatus& m_status;
    PlayQueue* m_queue;
    ReplayGainLookup m_gains;
    PlayerPreferences m_preferences;
    bool Playing = false;
    // Files of the list that failed one after the other.
    int m_failedInRow = 0;
    // The opened file is the playing row of the list (not a file played on its own).
    bool m_fromList = false;
    QString m_currentFile;
    QString m_playingFile;
    QTimer* tmrPlay;
    QIcon m_playStates[2];
};
