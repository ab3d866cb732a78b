// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/playlist.h"

#include <QIcon>
#include <QObject>
#include <QStringList>

class AudioPlayer;
class MusicStatus;
class QTimer;
class ViewHost;

// The Music view's play list: plays a list of files one after the other, a single file on its
// own, and keeps the window's caption and play button telling what plays.
class MusicPlayback final : public QObject {
    Q_OBJECT
public:
    MusicPlayback(ViewHost& host, AudioPlayer& player, MusicStatus& status, QObject* parent);

    // Empties the play list.
    void Reset();
    // Plays these files from the first, as the running play list.
    void PlayList(const QStringList& paths);
    // Ends the running play list.
    void Stop();
    // A play list is running.
    bool IsPlaying() const { return Playing; }
    // Plays one file at once, outside the play list.
    void PlayFile(const QString& path);
    void SkipToNext();
    void SkipToPrevious();
    // The player opened a file a moment ago: now it plays.
    void StartOpenedFile();
    // The current file played to its end.
    void FileEnded();
    // The player could not open or play the current file: a notice, then the next file.
    void FileFailed();
    // The file opened last in the player, from the play list or by PlayFile.
    const QString& CurrentFile() const { return m_currentFile; }

signals:
    // Another file was opened, or the same one again.
    void CurrentFileChanged();

private:
    void PlayNext();
    void StopPlaying();
    void SetPlayButton(int glyph, const QString& hint);
    void openFile(const QString& path);

    ViewHost& m_host;
    AudioPlayer& m_player;
    MusicStatus& m_status;
    TPlayList m_list;
    bool Playing = false;
    QString m_currentFile;
    QTimer* tmrPlay;
    QIcon m_playStates[2];
};
