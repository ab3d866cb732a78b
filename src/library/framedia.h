// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/albumartfiles.h"
#include "library/libraryhasher.h"
#include "library/medialistmodel.h"
#include "library/mymediadb.h"
#include "library/playerpreferences.h"
#include "library/scandepth.h"
#include "platform/viewcommands.h"
#include "platform/viewframe.h"

#include <cstdint>
#include <memory>

class AudioPlayer;
class DetailsPanel;
class MediaCommands;
class MediaFilterModel;
class MediaListPanel;
class MediaPopupMenu;
class MediaSession;
class MusicFolderWatch;
class MusicListLoader;
class MusicPlayback;
class MusicSession;
class MusicStatus;
class PlayQueuePanel;
class QSplitter;
class QTableView;
class TPlayerBar;
class ViewHost;

// The Music view: the library list with its cover and lyric panel, the embedded player, and
// the commands on library files.
class TfraMedia final : public ViewFrame {
    Q_OBJECT
public:
    TfraMedia(ViewHost& host, std::unique_ptr<AudioPlayer> player, QWidget* parent = nullptr);
    ~TfraMedia() override;

    void Initialize() override;
    void Finalize() override;
    // A MediaCommand's number.
    void ToolCommand(int number) override;

    // Scans the folder when it or includeSubfolders differs from before.
    void SetMusicFolder(const QString& folder, bool includeSubfolders = true);
    QString MusicFolder() const { return m_musicFolder; }
    // A completed download in the music folder joins the library.
    // folder: where under the music folder the file landed, "" for the music folder itself.
    void AddDownloadedFile(const QString& fileName, int32_t fileSize, const QString& folder = {});
    // Plays one file at once, outside the play list.
    void PlayFile(const QString& path);
    // Plays the selected rows from the first, ending a running play list first; nothing
    // without a selection.
    void PlaySelection();
    // What the player bar's play/pause button does.
    void TogglePlayPause();
    // Ends the running play list or the file playing on its own.
    void Stop();
    // A play list is running (the play button offers to stop it).
    bool IsPlaying() const;
    // The desktop's media controls: the next or the previous file of the running play list.
    void SkipToNext();
    void SkipToPrevious();
    // The file opened last in the player, from the play list or by PlayFile.
    const QString& CurrentFile() const;
    // Shuffle, repeat, ReplayGain, volume and the queue's place, as the user left them.
    const PlayerPreferences& PlayerSettings() const;
    void SetPlayerSettings(const PlayerPreferences& preferences);
    MediaSession& Session();
    // The picture the view shows for an album: its cover file, else the default cover, else
    // nothing.
    QString CoverFile(const QString& artist, const QString& album) const;
    // The album's own cover file, or empty when it has none.
    QString OwnCoverFile(const QString& artist, const QString& album) const;

    void ScanFolder(const QString& folder);
    // Loads the list from the library, then hashes in the background the files whose SHA-1 is
    // missing or out of date.
    void LoadList();
    // Shows in the list the SHA-1s the hasher found and kept in the library.
    void ShowHashes(const std::vector<HashedFile>& files);
    LibraryHasher& hasher();

    // The player's notification that the current file played to its end.
    void wmpPlayerEnded();
    // The player could not open or play the current file: a notice, then the next file.
    void wmpPlayerFailed();
    // The player went on to the file prepared behind the current one.
    void wmpPlayerAdvanced();
    // The music folder changed outside the program: scan it again, keeping the selection.
    void tmrWatchTimer();
    void tmrPlayTimer();
    void lvwMediaColumnClick(int column);
    void UpdateDetails();
    // The magnet links of the selected files, one a line, to the clipboard.
    void CopyMagnetLinks();

    MediaListModel& model() { return *m_model; }
    MediaFilterModel& filter() { return *m_filter; }
    TMyMediaDB& database() { return m_db; }
    QList<int> selectedRows() const;
    // The list, for the window's memory of its columns.
    QTableView* listView() const;

signals:
    // Another file was opened, or the same one again.
    void CurrentFileChanged();
    // Shuffle, repeat, ReplayGain, volume or the queue's place changed.
    void PlayerSettingsChanged();

private:
    void buildLayout();
    // Space plays or pauses anywhere in the view but in its text boxes; Enter plays and
    // Delete deletes the selected songs of the list.
    void installKeys();
    void PlayOrStop();
    void ScanMusicFolder();
    void RescanKeepingSelection();
    void popMediaPopup(const QPoint& at);

    ViewHost& m_host;
    std::unique_ptr<AudioPlayer> m_player;
    TMyMediaDB m_db;
    // Its hasher's thread is stopped before the library it writes to is closed.
    std::unique_ptr<MusicListLoader> m_loader;
    AlbumArtFiles m_artFiles;
    MediaListModel* m_model;
    MediaFilterModel* m_filter;
    QString m_musicFolder;
    ScanDepth m_depth = ScanDepth::Subfolders;
    MediaListPanel* pnlMedia;
    QTableView* lvwMedia;
    DetailsPanel* pnlMediaDetails;
    QSplitter* splMedia;
    QSplitter* splQueue;
    PlayQueuePanel* pnlQueue;
    TPlayerBar* wmpPlayer;
    MediaPopupMenu* popMedia;
    MusicStatus* m_status;
    MusicFolderWatch* m_watch;
    MusicPlayback* m_playback;
    MediaCommands* m_commands;
    MusicSession* m_session;
};
