// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/frasearch.h"

#include "common/formatting.h"
#include "common/mediatypes.h"
#include "common/stringutils.h"
#include "platform/dialogs.h"
#include "platform/searchhost.h"
#include "platform/systemicons.h"
#include "platform/themecolours.h"
#include "search/albumdownloads.h"
#include "search/albumhitreader.h"
#include "search/albumresultsmodel.h"
#include "search/albumresultstree.h"
#include "search/missingtrackfinder.h"
#include "search/resultslist.h"
#include "search/searchentrypanel.h"
#include "search/searchhistory.h"
#include "search/wishlist.h"
#include "search/wishlistpanel.h"
#include "settings/options.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// File names longer than this are dropped in ResultReceived.
constexpr int kMaxNameLength = 128;
// Results with a file size below this are dropped in ResultReceived.
constexpr int32_t kMinSize = 102400;
// Least gap between two processEvents calls while results stream in.
constexpr int kEventsEveryMilliseconds = 5;

// Fills the widget's Window role with the colour; without autoFillBackground the palette colour
// would not be drawn behind the widget.
void paint(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

} // namespace

// The strip and entry come first so paintPanels has both widgets; the list follows, since the gate
// is built on its model and the album helpers on its album model. Signals are connected only once
// every member exists, and SetSearchMode runs last so the entry starts in Keywords mode.
TfraSearch::TfraSearch(SearchHost& host, TOptions& options, QWidget* parent)
    : ViewFrame(parent), m_host(host), m_options(options), m_session(host)
{
    m_strip = new QWidget(this);
    m_strip->setFixedWidth(177);
    auto* stripLayout = new QVBoxLayout(m_strip);
    stripLayout->setContentsMargins(4, 4, 4, 4);
    m_entry = new SearchEntryPanel(m_strip);
    stripLayout->addWidget(m_entry);
    stripLayout->addStretch();
    paintPanels();

    // The list treats a search as present while the session id is not negative.
    m_list = new ResultsList([this] { return m_session.id() >= 0; }, this);
    m_gate = std::make_unique<ResultGate>(m_list->model(), host, options);
    m_albumDownloads = std::make_unique<AlbumDownloads>(host, albums());
    m_missingTracks = std::make_unique<MissingTrackFinder>(host, albums());
    m_wishlist = std::make_unique<Wishlist>(host);
    connect(m_wishlist.get(), &Wishlist::found, this, &TfraSearch::WishFound);
    // The wishlist's requeries switch is passed straight on to the host.
    connect(m_wishlist.get(), &Wishlist::requeriesChanged, this, [this](bool on) { m_host.SetRequeries(on); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_strip);
    layout->addWidget(m_list, 1);
    connectCommands();
    SetSearchMode(SearchEntryPanel::Keywords);
}

TfraSearch::~TfraSearch() = default;

void TfraSearch::connectCommands()
{
    connect(m_entry, &SearchEntryPanel::searchClicked, this, &TfraSearch::cmdSearchClick);
    connect(m_entry, &SearchEntryPanel::searchRequested, this, &TfraSearch::StartSearch);
    connect(m_entry, &SearchEntryPanel::searchMoreClicked, this, &TfraSearch::SearchMore);
    connect(m_list, &ResultsList::downloadRequested, this, &TfraSearch::DownloadSelected);
    connect(m_list, &ResultsList::copyMagnetRequested, this, &TfraSearch::CopyMagnetLinks);
    connect(m_list, &ResultsList::browseRequested, this, &TfraSearch::BrowseHost);
    connect(m_list, &ResultsList::spamRequested, this, &TfraSearch::MarkAsSpam);
    connect(m_list, &ResultsList::spamHostRequested, this, &TfraSearch::MarkHostsAsSpam);
    connect(m_list, &ResultsList::notSpamRequested, this, &TfraSearch::NotSpam);
    connect(m_list, &ResultsList::showHiddenToggled, this, &TfraSearch::SetShowHidden);
    connect(m_list, &ResultsList::downloadAlbumRequested, this, &TfraSearch::DownloadAlbum);
    connect(m_list, &ResultsList::findMissingRequested, this, &TfraSearch::FindMissingTracks);
    connect(m_list, &ResultsList::keepSearchingAlbumRequested, this, &TfraSearch::KeepSearchingAlbum);
    connect(m_entry, &SearchEntryPanel::keepSearchingClicked, this, &TfraSearch::KeepSearching);
    connect(m_entry, &SearchEntryPanel::wishlistClicked, this, [this] { ShowWishlist(); });
}

void TfraSearch::Initialize()
{
    // Any session left over is forgotten before the spam list, the wishlist and the histories are
    // read from the Data folder. WishResendSeconds is widened to qint64 before the multiplication,
    // so e.g. 3600 becomes 3600000 ms without int overflow.
    m_session.forget();
    m_gate->loadSpamList(dataFolder() + QStringLiteral("/spam.dat"));
    m_wishlist->load(dataFolder(), qint64(m_options.WishResendSeconds) * 1000);
    ReloadHistory();
}

void TfraSearch::paintPanels()
{
    paint(m_strip, ThemeColours::SearchStrip(palette()));
    paint(m_entry, ThemeColours::SearchPanel(palette()));
}

void TfraSearch::changeEvent(QEvent* event)
{
    // m_gate is null until the constructor reaches it, so palette changes arriving earlier do not
    // repaint; the constructor paints the panels itself.
    ViewFrame::changeEvent(event);
    // The desktop's theme changed while the program runs.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) &&
        m_gate)
        paintPanels();
}

void TfraSearch::Finalize()
{
    SaveHistory();
}

void TfraSearch::ToolCommand(int number)
{
    // The number is cast to SearchCommand; a number matching neither case does nothing.
    switch (SearchCommand(number)) {
    case SearchCommand::NewSearch: NewSearch(); break;
    case SearchCommand::DownloadSelected: DownloadSelected(); break;
    }
}

QString TfraSearch::dataFolder() const
{
    return m_host.AppPath() + QStringLiteral("/Data");
}

void TfraSearch::ReloadHistory()
{
    m_entry->reloadHistory(dataFolder());
}

void TfraSearch::SaveHistory()
{
    m_entry->saveHistory(dataFolder());
}

void TfraSearch::AddToHistory(QComboBox* box, const QString& text)
{
    SearchHistory::add(box, text);
}

void TfraSearch::SetSearchMode(int mode)
{
    m_entry->setMode(mode);
}

int TfraSearch::searchMode() const
{
    return m_entry->mode();
}

QString TfraSearch::artistFilter() const
{
    return m_entry->artistFilter();
}

QString TfraSearch::titleFilter() const
{
    return m_entry->titleFilter();
}

QTableView* TfraSearch::listView() const
{
    return m_list->listView();
}

ResultsModel& TfraSearch::results()
{
    return m_list->model();
}

AlbumResultsModel& TfraSearch::albums()
{
    return m_list->albumTree().model();
}

void TfraSearch::FocusEntry()
{
    m_entry->focusEntry();
}

void TfraSearch::cmdSearchClick()
{
    // One button toggles: it stops a running search and otherwise starts one.
    if (m_session.running())
        StopSearch();
    else
        StartSearch();
}

void TfraSearch::StartSearch()
{
    const QString query = m_entry->takeQuery();
    // An empty query only shows a notice; the history keeps the query only when the option allows
    // it.
    if (query.isEmpty()) {
        Dialogs::instance().information(this, tr("Information"), tr("Please enter your search keys."));
        return;
    }
    if (m_options.UseSearchHistory)
        m_entry->rememberQuery(query);
    results().setSortState(0);
    RunSearch(query);
}

void TfraSearch::clearResults()
{
    m_missingTracks->endAll();
    m_gate->clear();
    m_list->setTitle(QString());
    albums().clear();
}

void TfraSearch::RunSearch(const QString& query)
{
    // The previous session is ended and its results and missing-track searches cleared first. The
    // list goes to album mode only for the Album search mode, and the gate learns the new
    // session's id right after start assigns it.
    EndSearch();
    clearResults();
    m_list->setAlbumMode(searchMode() == SearchEntryPanel::Album);
    m_session.start(query);
    m_gate->searchStarted(m_session.id(), query);
    m_entry->setRunning(true);
    m_entry->setSearchMoreEnabled(true);
}

void TfraSearch::BrowseHost()
{
    const QString host = m_list->browsableHost();
    // Nothing happens without a browsable host for the selection; otherwise the list is cleared
    // and shown flat, not as albums.
    if (host.isEmpty())
        return;
    EndSearch();
    clearResults();
    m_list->setAlbumMode(false);
    results().setSortState(0);
    m_session.browse(host);
    m_gate->browseStarted(m_session.id());
    m_list->setTitle(tr("Files of %1").arg(host));
    m_entry->setRunning(true);
    // A host's list comes whole: there is no more to ask for.
    m_entry->setSearchMoreEnabled(false);
}

void TfraSearch::StopSearch()
{
    m_session.stop();
    m_entry->setRunning(false);
    m_entry->setSearchMoreEnabled(false);
}

void TfraSearch::EndSearch()
{
    m_session.end();
}

void TfraSearch::SearchMore()
{
    m_session.more();
}

void TfraSearch::NewSearch()
{
    // NewSearch stops the session rather than ending it, then empties the results and the entry
    // box.
    StopSearch();
    clearResults();
    m_entry->clearEntry();
}

void TfraSearch::NetworkConnected()
{
    m_wishlist->setConnected(true);
    m_entry->setSearchEnabled(true);
    // Search More comes back only while a session id exists, the same test the list uses.
    if (m_session.id() >= 0)
        m_entry->setSearchMoreEnabled(true);
}

void TfraSearch::NetworkDisconnected()
{
    m_wishlist->setConnected(false);
    m_entry->setSearchEnabled(false);
    m_entry->setSearchMoreEnabled(false);
}

void TfraSearch::SearchPaused()
{
    // A paused search is answered by asking for more at once, as the More button would.
    SearchMore();
}

std::pair<QString, QString> TfraSearch::SplitArtistTitle(const QString& name)
{
    // E.g. a title "Band - Tune" has one dash, so tokens 1 and 2, each passed through
    // TrimControls, give ("Band", "Tune"); "A-ha - Take" has two, so the artist is empty and the
    // whole title comes back.
    const QString base = FileTitle(name);
    if (base.count(QLatin1Char('-')) != 1)
        return {QString(), base};
    const QString dash = QStringLiteral("-");
    return {TStringUtils::TrimControls(TStringUtils::GetToken(base, dash, 1)),
            TStringUtils::TrimControls(TStringUtils::GetToken(base, dash, 2))};
}

void TfraSearch::ResultReceived(int32_t searchId, int32_t resultId, const QString& fileName, int32_t fileSize,
                                int32_t hosts, const ResultExtras& extras)
{
    // The searches for an album's missing tracks, and the wishlist's, run on after the user's
    // search stopped.
    const bool wished = m_wishlist->owns(searchId);
    // A result goes on only when the wishlist or the missing-track finder owns its search, or the
    // user's session still runs.
    if (!wished && !m_session.running() && !m_missingTracks->owns(searchId))
        return;
    // Names over kMaxNameLength, files under kMinSize and non-audio files are dropped before any
    // consumer, the wishlist included, sees them.
    if (fileName.size() > kMaxNameLength || fileSize < kMinSize ||
        MediaTypeOf(fileName) != QStringLiteral("Audio"))
        return;
    // The wishlist sees every result that got this far, not only those of its own searches;
    // results of its own searches stop here and never reach the list or the albums.
    m_wishlist->resultReceived(searchId, resultId, fileName, fileSize, hosts, extras);
    if (wished)
        return;
    QString name = fileName;
    // Underscores become spaces before splitting or album parsing; the wishlist above got the
    // unchanged fileName.
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Results of missing-track searches go to the albums even when the list is not in album mode.
    if (m_missingTracks->owns(searchId) || m_list->albumMode()) {
        albumResultReceived(searchId, resultId, name, fileSize, hosts, extras);
    } else {
        const auto [artist, title] = SplitArtistTitle(name);
        // Flat mode: the entry's artist and title filters decide first, then the gate judges and
        // lists the row with the icon the platform gives for the name.
        if (m_entry->accepts(artist, title))
            m_gate->admit({name, title, artist, hosts, fileSize, QString(), searchId, resultId,
                           SystemIcons::shared().IconIndexForName(name), extras.sha1Urn, extras.sources,
                           extras.bitRate, extras.seconds, QString()});
    }
    // A flood of results must not freeze the window, nor repaint it for every single result:
    // pending events run every few milliseconds, so that a turn that also paints (the albums'
    // tree takes up to about 10 ms) still ends within a frame.
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= kEventsEveryMilliseconds) {
        // The first result, with the timer not yet started, runs events at once; after that they
        // run at most once per kEventsEveryMilliseconds.
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
}

void TfraSearch::albumResultReceived(int32_t searchId, int32_t resultId, const QString& name,
                                     int32_t fileSize, int32_t hosts, const ResultExtras& extras)
{
    // Hits of a missing-track search skip the gate, and only their library status is looked up. A
    // search tied to an album hands the hit to the finder; otherwise the hit joins the albums if
    // it fits the entry's filters.
    AlbumHit hit = AlbumHitReader::read(name, searchId, resultId, hosts, extras);
    if (m_missingTracks->owns(searchId)) {
        hit.inLibrary = m_gate->inLibrary(extras.sha1Urn, hit.artist, hit.title);
        if (m_missingTracks->albumOf(searchId) != MissingTrackFinder::AnyAlbum)
            m_missingTracks->take(searchId, std::move(hit));
        else if (m_entry->acceptsAlbum(hit.artist, hit.album))
            albums().add(hit);
        return;
    }
    // A song of the artist whose hit did not tell its album: its host's list may.
    if (hit.album.isEmpty() && m_entry->acceptsAlbum(hit.artist, m_entry->albumFilter()))
        m_missingTracks->browseAnswering(extras.sources);
    // This filter comes after the browse request above, so a hit without an album can still start
    // browsing even when it is then dropped here.
    if (!m_entry->acceptsAlbum(hit.artist, hit.album))
        return;
    // The album shows the result: the gate judges and counts it without listing it.
    const ResultGate::Verdict verdict =
        m_gate->admit({name, hit.title, hit.artist, hosts, fileSize, QString(), searchId, resultId, -1,
                       extras.sha1Urn, extras.sources, extras.bitRate, extras.seconds, QString()},
                      ResultGate::Listing::CountOnly);
    // Spam hits never reach the albums; the gate's other verdicts only decide inLibrary.
    if (verdict == ResultGate::Verdict::Spam)
        return;
    hit.inLibrary = verdict == ResultGate::Verdict::InLibrary;
    albums().add(hit);
}

void TfraSearch::ResultUpdated(int32_t searchId, int32_t resultId, int32_t hosts, const QStringList& sources)
{
    // The gate's rows update only while the user's search runs; the albums also update for
    // missing-track searches that outlive it.
    if (m_session.running())
        m_gate->update(searchId, resultId, hosts, sources);
    if (m_session.running() || m_missingTracks->owns(searchId))
        albums().update(searchId, resultId, hosts, sources);
}

void TfraSearch::DownloadSelected()
{
    if (m_list->albumMode()) {
        AlbumResultsTree& tree = m_list->albumTree();
        const auto tracks = tree.selectedTracks();
        const std::vector<int> whole = tree.selectedAlbums();
        // The legal notice shows once for the whole batch, and only when something is selected.
        if ((!tracks.empty() || !whole.empty()) && m_options.ShowLegalNotice)
            m_host.ShowLegalNoticeDialog();
        // A single track is a single song: the result most hosts offer, as before.
        for (const auto& [album, track] : tracks) {
            const std::vector<AlbumResult>& offered =
                albums().albums().at(album).tracks[size_t(track)].results;
            // Ties on host count keep the first result, since max_element returns the first
            // largest element.
            const auto most = std::max_element(
                offered.begin(), offered.end(),
                [](const AlbumResult& a, const AlbumResult& b) { return a.hosts < b.hosts; });
            m_host.StartDownload(most->searchId, most->resultId);
        }
        // Whole albums are handed to AlbumDownloads by their index.
        for (int album : whole)
            m_albumDownloads->downloadAlbum(album);
        tree.clearSelection();
        return;
    }
    // Flat mode marks each row Downloading before starting it, then clears the selection.
    const std::vector<int> rows = m_list->selectedRows();
    if (!rows.empty() && m_options.ShowLegalNotice)
        m_host.ShowLegalNoticeDialog();
    for (int row : rows) {
        results().setStatus(row, QStringLiteral("Downloading"));
        const ResultRow& result = results().at(row);
        m_host.StartDownload(result.searchId, result.resultId);
    }
    m_list->clearSelection();
}

void TfraSearch::DownloadAlbum()
{
    const std::vector<int> chosen = m_list->albumTree().albumsOfSelection();
    // One legal notice covers every chosen album.
    if (!chosen.empty() && m_options.ShowLegalNotice)
        m_host.ShowLegalNoticeDialog();
    for (int album : chosen)
        m_albumDownloads->downloadAlbum(album);
}

void TfraSearch::FindMissingTracks()
{
    const std::vector<int> chosen = m_list->albumTree().albumsOfSelection();
    // Only the first selected album is searched for, even when several are selected.
    if (!chosen.empty())
        m_missingTracks->find(chosen.front());
}

void TfraSearch::DownloadCompleted(int32_t downloadId)
{
    albums().downloadCompleted(downloadId);
    m_wishlist->downloadCompleted(downloadId);
}

void TfraSearch::KeepSearching()
{
    std::optional<Wish> wish = m_entry->wishOfEntry();
    // Without a wish from the entry the same notice as for an empty search shows.
    if (!wish) {
        Dialogs::instance().information(this, tr("Information"), tr("Please enter your search keys."));
        return;
    }
    // The search running for these keys counts as the wish's first run.
    if (m_session.running() && m_session.query() == wish->query())
        wish->lastRun = QDateTime::currentDateTimeUtc();
    // add returns the wish's row, which the panel then selects.
    ShowWishlist(m_wishlist->add(*wish));
}

void TfraSearch::KeepSearchingAlbum()
{
    // row ends as the row of the last wish added; it stays -1 when nothing is selected, and the
    // panel then does not open.
    int row = -1;
    for (int album : m_list->albumTree().albumsOfSelection()) {
        const Album& chosen = albums().albums().at(album);
        Wish wish;
        wish.mode = Wish::Album;
        wish.text = chosen.artist;
        wish.second = chosen.album;
        wish.exact = true;
        wish.download = true;
        // Each track title the album already lists is noted on the wish.
        for (const AlbumTrack& track : chosen.tracks)
            wish.noteTrack(track.title);
        // A running session counts as the wish's first run, as in KeepSearching, though here
        // without comparing the queries.
        if (m_session.running())
            wish.lastRun = QDateTime::currentDateTimeUtc();
        row = m_wishlist->add(std::move(wish));
    }
    if (row >= 0)
        ShowWishlist(row);
}

void TfraSearch::ShowWishlist(int row)
{
    // The panel is made once, on first use, as a child of this view, and reused afterwards.
    if (!m_wishlistPanel)
        m_wishlistPanel = new WishlistPanel(*m_wishlist, this);
    m_wishlistPanel->show();
    m_wishlistPanel->raise();
    m_wishlistPanel->showRow(row);
}

void TfraSearch::LibraryChanged()
{
    m_wishlist->libraryChanged();
}

void TfraSearch::CopyMagnetLinks()
{
    m_list->copyMagnetLinks();
}

void TfraSearch::markSelected(bool hosts)
{
    // The rows are read before the selection is cleared, since selectedRows reads the current
    // selection.
    const std::vector<int> rows = m_list->selectedRows();
    m_list->clearSelection();
    m_gate->mark(rows, hosts);
}

void TfraSearch::MarkAsSpam()
{
    markSelected(false);
}

void TfraSearch::MarkHostsAsSpam()
{
    markSelected(true);
}

void TfraSearch::NotSpam()
{
    const std::vector<int> rows = m_list->selectedRows();
    m_list->clearSelection();
    m_gate->notSpam(rows);
}

void TfraSearch::SetShowHidden(bool show)
{
    m_list->setShowHidden(show);
    m_gate->setShowHidden(show);
}

int TfraSearch::HiddenCount() const
{
    return m_gate->hiddenCount();
}

void TfraSearch::SetLibraryLookup(LibraryLookup lookup)
{
    // The wishlist gets a copy before the gate takes the original by move; moving first would hand
    // the wishlist a moved-from function.
    m_wishlist->setLibraryLookup(lookup);
    m_gate->setLibraryLookup(std::move(lookup));
}

void TfraSearch::SetDownloadingLookup(std::function<bool(const QString& fileName, int32_t size)> lookup)
{
    m_wishlist->setDownloadingLookup(std::move(lookup));
}

void TfraSearch::ApplyHideInLibrary()
{
    m_gate->applyHideInLibrary();
}
