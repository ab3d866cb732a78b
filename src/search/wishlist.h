// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/resultsmodel.h"
#include "search/wishmatcher.h"
#include "search/wishscheduler.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class SearchHost;
class WishlistFile;
class WishlistModel;

// Keep Searching: the wishes the user made of searches, sent again politely while connected,
// each time as a new search; results of these and of the user's own searches matched against
// them; a match not in the library, not downloading and not seen before for its wish announced
// once and, when the wish says so, the best of its kind downloaded; a wish whose song (every
// track of an album) the library holds ends. The list is kept in the Data folder.
class Wishlist final : public QObject {
    Q_OBJECT
public:
    // Whether a file is in the music library (by its SHA-1 urn, which may be empty, or by its
    // artist and title), and whether one is downloading already (by its name and size).
    using LibraryLookup = std::function<bool(const QString& sha1Urn, const QString& artist, const QString& title)>;
    using DownloadingLookup = std::function<bool(const QString& fileName, int32_t size)>;
    // How long the finds of a search are gathered before the best of them is chosen.
    static constexpr int SettleMilliseconds = 3000;
    // At most this many finds are gathered at once, however many strangers' results fit.
    static constexpr size_t MaxCandidates = 1000;
    // How long the changes of the library are gathered before the wishes are checked against it.
    static constexpr int LibraryPauseMilliseconds = 500;

    explicit Wishlist(SearchHost& host, QObject* parent = nullptr);
    ~Wishlist() override;

    // Reads the list from the Data folder; each wish is sent again at most once an interval.
    void load(const QString& dataFolder, qint64 intervalMilliseconds);
    void setLibraryLookup(LibraryLookup lookup) { m_inLibrary = std::move(lookup); }
    void setDownloadingLookup(DownloadingLookup lookup) { m_downloading = std::move(lookup); }
    WishlistModel& model() { return *m_model; }

    // Adds a wish (or, when one of the same mode and texts is listed, makes that one active
    // again); its row.
    int add(Wish wish);
    void setPaused(int row, bool paused);
    void remove(int row);

    void setConnected(bool connected);
    // Whether the search is one of the wishes'.
    bool owns(int32_t searchId) const;
    // A result of a wish's search or of the user's own.
    void resultReceived(int32_t searchId, int32_t resultId, const QString& fileName, int32_t fileSize,
                        int32_t hosts, const ResultExtras& extras);
    void downloadCompleted(int32_t downloadId);
    // The library changed: the wishes whose songs it now holds end, once the changes of the
    // moment are all in (a scan adds many files at once).
    void libraryChanged();
    void checkLibrary();
    // Whether any wish is active: the node then requeries.
    bool requeries() const;
    // Ends the wishes' searches on the engine.
    void endSearches();

    // The timers: the next resend, and the choice among the finds gathered.
    void tmrResendTimer();
    void tmrSettleTimer();

signals:
    // A find, to be announced to the user.
    void found(const QString& summary, const QString& body);
    void requeriesChanged(bool requeries);
    // A wish went out again as a new search.
    void searchSent(int serial, const QString& query);

private:
    struct Candidate {
        int serial = 0;
        WishFind find;
    };
    void save();
    // Re-arms the resend timer for the next look.
    void arm();
    void send(int row);
    void endSearch(Wish& wish);
    // Whether the library holds what the wish wants: its song, or every track of its album.
    bool fulfilled(const Wish& wish) const;
    // The wish at row changed; saved, and the requery state told when it changed.
    void changed(int row, Wish wish);
    void tellRequeries();
    WishFind findOf(int32_t searchId, int32_t resultId, const QString& fileName, int32_t fileSize,
                    int32_t hosts, const ResultExtras& extras) const;

    SearchHost& m_host;
    WishlistModel* m_model;
    std::unique_ptr<WishlistFile> m_file;
    std::unique_ptr<WishScheduler> m_scheduler;
    LibraryLookup m_inLibrary;
    DownloadingLookup m_downloading;
    bool m_connected = false;
    bool m_requeries = false;
    int m_nextSerial = 1;
    QDateTime m_lastSend;
    std::vector<Candidate> m_candidates;
    QHash<int32_t, int> m_downloads; // DownloadID -> the serial of the wish that started it
    QTimer tmrResend;
    QTimer tmrSettle;
    QTimer tmrLibrary;
};
