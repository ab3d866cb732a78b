// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/libraryhasher.h"
#include "library/medialistmodel.h"
#include "library/mymediadb.h"
#include "library/playlist.h"
#include "platform/viewcommands.h"
#include "platform/viewframe.h"

#include <QFileSystemWatcher>
#include <QIcon>
#include <QTimer>
#include <cstdint>
#include <memory>

class AudioPlayer;
class EmbeddedTagReader;
struct EmbeddedTags;
class MediaSession;
class MusicSession;
class MediaFilterModel;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTableView;
class QTextEdit;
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
    // 0 play or stop, 1 rename, 2 edit details, 3 delete, 4 locate, 5 refresh.
    void ToolCommand(int number) override;

    void SetMusicFolder(const QString& folder);
    QString MusicFolder() const { return m_musicFolder; }
    // A completed download in the music folder joins the library.
    void AddDownloadedFile(const QString& fileName, int32_t fileSize);
    // Plays one file at once, outside the play list.
    void PlayFile(const QString& path);
    // Plays the selected rows from the first, ending a running play list first; nothing
    // without a selection.
    void PlaySelection();
    // The desktop's media controls: the next or the previous file of the running play list.
    void SkipToNext();
    void SkipToPrevious();
    // The file opened last in the player, from the play list or by PlayFile.
    const QString& CurrentFile() const { return m_currentFile; }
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
    LibraryHasher& hasher() { return m_hasher; }

    // The player's notification that the current file played to its end.
    void wmpPlayerEnded();
    // The player could not open or play the current file: a notice, then the next file.
    void wmpPlayerFailed();
    // The music folder changed outside the program: scan it again, keeping the selection.
    void tmrWatchTimer();
    void tmrPlayTimer();
    void lvwMediaColumnClick(int column);
    void UpdateDetails();
    // The magnet links of the selected files, one a line, to the clipboard.
    void CopyMagnetLinks();

    QLineEdit* txtFilter;
    QTableView* lvwMedia;
    QLabel* imgCover;
    QTextEdit* memLyric;
    QSplitter* splMedia;
    QWidget* pnlMediaDetails;
    TPlayerBar* wmpPlayer;
    QMenu* popMedia;
    QAction* mnuPopMediaCopyMagnet;
    QTimer tmrPlay;
    QTimer tmrNotice;
    QTimer tmrWatch;
    TPlayList PlayList;
    bool Playing = false;

    MediaListModel& model() { return *m_model; }
    MediaFilterModel& filter() { return *m_filter; }
    TMyMediaDB& database() { return m_db; }
    QList<int> selectedRows() const;

signals:
    // Another file was opened, or the same one again.
    void CurrentFileChanged();

private:
    // Counts a running scan or command for as long as it lasts, errors included.
    struct BusyScope {
        explicit BusyScope(int& count) : m_count(count) { ++m_count; }
        ~BusyScope() { --m_count; }
        int& m_count;
    };

    void PlaySelected();
    void PlayNext();
    void StopPlaying();
    void SetPlayButton(int glyph, const QString& hint);
    void RenameSelected();
    void EditSelected();
    void DeleteSelected();
    bool ConfirmDelete(const QList<int>& rows);
    void LocateMedia();
    void ShowCover(const QString& path);
    void ShowLyric(const QString& path);
    void ShowLyricText(const QString& heading, const QString& text);
    void ShowNoLyric();
    // The selected file's own picture and lyrics, read from its tag after the selection.
    void ShowEmbedded(const EmbeddedTags& tags);
    void ShowDefaultCover();
    void ShowNotice(const QString& text);
    void WatchFolder(const QString& folder);
    void ScanMusicFolder();
    void popMediaPopup();
    void AddListItem(const MediaRecord& record);
    void setStatusText();
    void openFile(const QString& path);

    ViewHost& m_host;
    std::unique_ptr<AudioPlayer> m_player;
    TMyMediaDB m_db;
    MediaListModel* m_model;
    MediaFilterModel* m_filter;
    QString m_musicFolder;
    QString m_currentFile;
    QFileSystemWatcher m_watcher;
    // A scan or a command is running: a change of the folder is taken up after it.
    int m_busy = 0;
    int m_watchWaits = 0;
    QIcon m_playStates[2];
    QAction* m_popItems[6] = {};
    MusicSession* m_session;
    LibraryHasher m_hasher;
    EmbeddedTagReader* m_tagReader;
    // The tag read asked for the selected file; 0 when its answer is not wanted.
    int m_detailsRequest = 0;
    QString m_lyricHeading;
};
