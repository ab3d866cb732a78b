// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/viewcommands.h"
#include "platform/viewframe.h"
#include "search/resultgate.h"
#include "search/resultsmodel.h"
#include "search/searchsession.h"

#include <QElapsedTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class AlbumDownloads;
class AlbumResultsModel;
class MissingTrackFinder;
class QComboBox;
class QTableView;
class ResultsList;
class SearchEntryPanel;
class SearchHost;
class TOptions;
class Wishlist;
class WishlistPanel;

// The Search view: the entry panel with its four modes and histories, and the results list (in
// an Album search, the albums with their tracks).
class TfraSearch final : public ViewFrame {
    Q_OBJECT
public:
    TfraSearch(SearchHost& host, TOptions& options, QWidget* parent = nullptr);
    ~TfraSearch() override;

    void Initialize() override;
    void Finalize() override;
    void ToolCommand(int number) override;

    // Calls of the main window, as the connection and the engine's search events change.
    void ReloadHistory();
    void NetworkConnected();
    void NetworkDisconnected();
    void SearchPaused();
    void ResultReceived(int32_t searchId, int32_t resultId, const QString& fileName,
                        int32_t fileSize, int32_t hosts, const ResultExtras& extras = {});
    void ResultUpdated(int32_t searchId, int32_t resultId, int32_t hosts,
                       const QStringList& sources = {});

    // Commands of the entry panel and the results list.
    void StartSearch();
    void StopSearch();
    void EndSearch();
    void SearchMore();
    void NewSearch();
    // Downloads the selected results; in an Album search, the selected albums as Download Album
    // does and the selected tracks as single songs.
    void DownloadSelected();
    // Fetches every track of the selected albums that the library lacks, into "Artist/Album"
    // under the downloads folder.
    void DownloadAlbum();
    // Browses the hosts that offered the (first) selected album and searches for each of its
    // tracks still wanted; what they find fills the album in.
    void FindMissingTracks();
    // A download completed: an album's row counts it.
    void DownloadCompleted(int32_t downloadId);
    // Lists every file the host of the selected result shares, as a search of its own.
    void BrowseHost();
    // Remembers the selected results' files as spam (their SHA-1s, in Data/spam.dat) and hides
    // every result of those files. MarkHostsAsSpam marks every host offering them as well, and so
    // hides all that those hosts offer: only when the user asks for it.
    void MarkAsSpam();
    void MarkHostsAsSpam();
    // Takes back the marks that hide the selected hidden results (of their files and hosts) and
    // trusts their hosts for the rest of the session, so that no rule hides them again.
    void NotSpam();
    // Lists the results hidden as spam too, greyed, or keeps them out of the list again.
    void SetShowHidden(bool show);
    // Results of the current search hidden as spam, listed or not.
    int HiddenCount() const;
    void cmdSearchClick();
    void SetSearchMode(int mode);
    // Puts the keyboard into the entry box of the current search mode, its text selected.
    void FocusEntry();
    void SaveHistory();
    void AddToHistory(QComboBox* box, const QString& text);

    // Keep Searching: the entry's search, or the selected albums, join the wishlist, which then
    // shows.
    void KeepSearching();
    void KeepSearchingAlbum();
    // Opens the wishlist beside the window, the wish at row selected (-1 for none).
    void ShowWishlist(int row = -1);
    Wishlist& wishlist() { return *m_wishlist; }
    // The music library changed: wishes it now fulfils end.
    void LibraryChanged();

    // Whether a file is in the music library already; given by the main window.
    using LibraryLookup = ResultGate::LibraryLookup;
    void SetLibraryLookup(LibraryLookup lookup);
    // Whether a file (by its name and size) is downloading already; given by the main window.
    void SetDownloadingLookup(std::function<bool(const QString& fileName, int32_t size)> lookup);
    // Takes the results already in the library out of the list, or puts them back, as the
    // option to hide them now says.
    void ApplyHideInLibrary();
    // The magnet links of the selected results whose SHA-1 is known, one a line, to the clipboard.
    void CopyMagnetLinks();

    // A name's artist and title: the file title split at its one dash; an empty artist when
    // the title holds no dash or more than one.
    static std::pair<QString, QString> SplitArtistTitle(const QString& name);

    // The engine's id of the current search (-1 when none), the search mode, and the artist and
    // title the results of the current search must fit.
    int32_t currentSearchId() const { return m_session.id(); }
    int searchMode() const;
    QString artistFilter() const;
    QString titleFilter() const;
    // The results list, for the memory of its columns.
    QTableView* listView() const;
    ResultsModel& results();
    // The albums of an Album search.
    AlbumResultsModel& albums();

signals:
    // The wishlist found something the user should hear of.
    void WishFound(const QString& summary, const QString& body);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Colours the strip and the entry panel for the current theme.
    void paintPanels();
    void connectCommands();
    void RunSearch(const QString& query);
    // Empties the list and the albums, and ends the searches for missing tracks.
    void clearResults();
    // A result of an Album search (or of a search for its missing tracks) into its album.
    void albumResultReceived(int32_t searchId, int32_t resultId, const QString& name, int32_t fileSize,
                             int32_t hosts, const ResultExtras& extras);
    // Marks the selected results' files, and their hosts too when asked.
    void markSelected(bool hosts);
    QString dataFolder() const;

    SearchHost& m_host;
    TOptions& m_options;
    SearchSession m_session;
    QWidget* m_strip = nullptr;
    SearchEntryPanel* m_entry = nullptr;
    ResultsList* m_list = nullptr;
    std::unique_ptr<ResultGate> m_gate;
    std::unique_ptr<AlbumDownloads> m_albumDownloads;
    std::unique_ptr<MissingTrackFinder> m_missingTracks;
    std::unique_ptr<Wishlist> m_wishlist;
    WishlistPanel* m_wishlistPanel = nullptr;
    QElapsedTimer m_sinceEvents;
};
