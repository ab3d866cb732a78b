// SPDX-License-Identifier: GPL-3.0-or-later
// The Album search on the scripted engine: its entry, the album rows and their tracks, the
// sources Download Album chooses, and Find Missing Tracks.
#include "common/fileutils.h"
#include "downloads/fradownloads.h"
#include "search/albumdownloads.h"
#include "search/albumresultsmodel.h"
#include "search/frasearch.h"
#include "search/wishlist.h"
#include "search/wishlistmodel.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"
#include "support/selectrows.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QTreeView>

namespace {

// The artist and album that every test below searches for and feeds; the artist box histories are
// expected to hold kArtist even when the entry carried blanks around it.
const QString kArtist = QStringLiteral("Glass Arcade");
const QString kAlbum = QStringLiteral("Harbour Lights");

// Drives the search view against the scripted engine, which records each call as text such as
// "Search#1(...)" and answers from its replies map or its answer hook.
struct AlbumsTest : MainWindowFixture {
    TfraSearch* view = nullptr;
    QTreeView* tvwAlbums = nullptr;
    // Result ids that feed hands out, starting at 1 and rising by one per call, so each fed result
    // is distinct and a test can keep an id to match a later engine call.
    int32_t nextResult = 1;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        startEngine();
        view = &window->searchView();
        tvwAlbums = childNamed<QTreeView>(view, QStringLiteral("tvwAlbums"));
        // Every Search#1 call is answered with 3, so each started search gets id 3, the default
        // searchId of feed; results fed under 20 or 21 stand for the browse and follow-up searches
        // the view starts itself.
        engine.replies[QStringLiteral("Search#1")] = int32_t(3);
        view->NetworkConnected();
    }

    // Fills the Album mode entry as a user would: the mode button, both edit texts and the
    // exact-match box, then starts the search.
    void albumSearch(const QString& artist, const QString& album, bool exact = false)
    {
        childNamed<QRadioButton>(view, QStringLiteral("radSearchAlbum"))->click();
        childNamed<QComboBox>(view, QStringLiteral("cmbAlbumArtists"))->setEditText(artist);
        childNamed<QComboBox>(view, QStringLiteral("cmbAlbums"))->setEditText(album);
        // Set on every call, not only when true, so an exact case in a loop does not leave the box
        // checked for the loose case after it.
        childNamed<QCheckBox>(view, QStringLiteral("chkMatchAlbum"))->setChecked(exact);
        view->StartSearch();
    }

    // A result with what its hits told: album and track from metadata, bit rate and hosts.
    int32_t feed(const QString& name, const QString& album = {}, int32_t track = 0, int32_t bitRate = 192,
                 QStringList sources = {}, int32_t hosts = 1, int32_t searchId = 3)
    {
        // Only album, track, bit rate and sources are set; the artist and title stay empty, so the
        // view must take them from the file name's shape.
        ResultExtras extras;
        extras.album = album;
        extras.track = track;
        extras.bitRate = bitRate;
        extras.sources = std::move(sources);
        // Taken before the increment, so the first fed result has id 1.
        const int32_t id = nextResult++;
        // The host count is passed apart from the sources list, so a result can claim more hosts
        // than it lists addresses, as the Low Tide result with four hosts and one source does.
        view->ResultReceived(searchId, id, name, 500000, hosts, extras);
        return id;
    }

    AlbumResultsModel& albums() { return view->albums(); }
    // With track below zero reads the album row's own cell; otherwise reads that track's child row
    // under the album.
    QString text(int album, int column, int track = -1)
    {
        // Track rows hang under column 0 of their album row, so the parent index uses column 0
        // whatever column is read.
        const QModelIndex row = albums().index(album, 0);
        const QModelIndex cell =
            track < 0 ? albums().index(album, column) : albums().index(track, column, row);
        return albums().data(cell, Qt::DisplayRole).toString();
    }
    // The Name column of each track row in shown order, such as "01. Low Tide".
    QStringList trackNames(int album)
    {
        QStringList names;
        for (int track = 0; track < albums().rowCount(albums().index(album, 0)); ++track)
            names << text(album, AlbumResultsModel::NameColumn, track);
        return names;
    }
};

// The artist's blanks are trimmed, and artist and album go to the engine joined by one space as a
// single keyword search.
TEST_F(AlbumsTest, TheAlbumModeSendsArtistAndAlbumAndKeepsBothInItsHistories)
{
    albumSearch(QStringLiteral(" Glass Arcade "), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Search#1(")),
              QStringList{QStringLiteral("Search#1(\"Glass Arcade Harbour Lights\")")});
    EXPECT_TRUE(tvwAlbums->isVisibleTo(view));
    for (const char* box : {"cmbArtists", "cmbSongArtists", "cmbAlbumArtists"})
        EXPECT_EQ(childNamed<QComboBox>(view, QString::fromLatin1(box))->itemText(0), kArtist) << box;
    EXPECT_EQ(childNamed<QComboBox>(view, QStringLiteral("cmbAlbums"))->itemText(0), kAlbum);
    view->SaveHistory();
    // Saving writes the album history with a CRLF ending after each entry.
    EXPECT_EQ(TFileUtils::LoadFileText(data(QStringLiteral("albums.dat"))), QByteArray("Harbour Lights\r\n"));

    // An album search needs both.
    engine.calls.clear();
    // An empty album is refused with the keys prompt, and no search reaches the engine.
    albumSearch(kArtist, QString());
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("information|Information|Please enter your search keys."));
    EXPECT_TRUE(engine.callsStartingWith(QStringLiteral("Search#1(")).isEmpty());

    // Another mode shows the list again.
    childNamed<QRadioButton>(view, QStringLiteral("radSearchKeywords"))->click();
    childNamed<QComboBox>(view, QStringLiteral("cmbKeywords"))->setEditText(QStringLiteral("harbour"));
    view->StartSearch();
    EXPECT_FALSE(tvwAlbums->isVisibleTo(view));
}

// Loose matching lets the artist sit inside a longer name and the album inside a longer title;
// exact matching ignores case but needs the whole words.
TEST_F(AlbumsTest, ResultsFitWhenArtistAndAlbumMatchAsTheArtistModeMatches)
{
    const struct {
        bool exact;
        const char* name;
        const char* album;
        bool fits;
    } cases[] = {
        {false, "Glass Arcade - Low Tide.mp3", "Harbour Lights", true},
        {false, "The Glass Arcade Band - Low Tide.mp3", "Harbour Lights (Deluxe)", true},
        {false, "Glass Arcade - Harbour Lights - 02 - Pier.mp3", "", true},
        {false, "Glass Arcade - Low Tide.mp3", "", false},
        {false, "Other Band - Low Tide.mp3", "Harbour Lights", false},
        {false, "Glass Arcade - Low Tide.mp3", "Other Album", false},
        {true, "glass arcade - Low Tide.mp3", "HARBOUR LIGHTS", true},
        {true, "The Glass Arcade Band - Low Tide.mp3", "Harbour Lights", false},
    };
    // Each case starts a new search, which clears the rows of the case before, so the row count is
    // that case's alone.
    for (const auto& c : cases) {
        albumSearch(QStringLiteral("glass arcade"), QStringLiteral("harbour lights"), c.exact);
        // The album is taken from metadata, or from the name's shape when the metadata is empty;
        // with neither, as in the fourth case, the result does not fit.
        feed(QString::fromLatin1(c.name), QString::fromLatin1(c.album), 1);
        EXPECT_EQ(albums().rowCount(), c.fits ? 1 : 0) << c.name << " / " << c.album;
        // The status bar counts fitting results, and the plain results list stays empty in Album
        // mode.
        EXPECT_EQ(window->StatusText(1),
                  c.fits ? QStringLiteral(" Search Results: 1") : QStringLiteral(" Search Results: 0"));
        EXPECT_EQ(view->results().rowCount(), 0)
            << "the albums show the results, the list does not hold them";
    }
}

// The lookup says the library holds only a song titled Pier, whatever its artist and album.
TEST_F(AlbumsTest, AnAlbumRowCountsItsTracksHostsBitRateAndLibrary)
{
    view->SetLibraryLookup(
        [](const QString&, const QString&, const QString& title) { return title == QStringLiteral("Pier"); });
    albumSearch(QStringLiteral("glass"), QStringLiteral("harbour"));
    // Fatal reporting stops the test at the first broken model rule while rows and children are
    // added during the feeds.
    QAbstractItemModelTester tester(&albums(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString host1 = QStringLiteral("127.0.0.2:6346");
    const QString host2 = QStringLiteral("127.0.0.3:6346");
    // Tracks from metadata, one from its name's shape only, one known first by title alone.
    feed(QStringLiteral("Glass Arcade - Beacon.mp3"), kAlbum, 0, 192, {host1});
    // Low Tide carries track 1 in its metadata.
    feed(QStringLiteral("Glass Arcade - Low Tide.mp3"), kAlbum, 1, 192, {host1});
    // Pier is known only from the name's shape, at 128 kbps from the second host.
    feed(QStringLiteral("Glass_Arcade_-_Harbour_Lights_-_09_-_Pier.mp3"), QString(), 0, 128, {host2});
    // The same Low Tide again, from the second host and on four hosts; it joins track 1, whose
    // Hosts cell then reads 4.
    feed(QStringLiteral("Glass Arcade - Low Tide.mp3"), kAlbum, 1, 192, {host2}, 4);
    // Different case in title and album still joins Beacon, and this hit tells its number, 4.
    feed(QStringLiteral("glass arcade - Beacon.mp3"), QStringLiteral("HARBOUR LIGHTS"), 4, 192, {host2});
    // "Harbour Lights Live" read from the name is a different album, the second row.
    feed(QStringLiteral("Glass Arcade - Harbour Lights Live - 01 - Low Tide.mp3"), QString(), 0, 320,
         {host1});

    // Three tracks and a total of 9 from Pier's number; the row shows 4 hosts, not the two
    // addresses listed, because one result reported four.
    ASSERT_EQ(albums().rowCount(), 2) << "the live album is an album of its own";
    EXPECT_EQ(text(0, AlbumResultsModel::NameColumn), kAlbum);
    EXPECT_EQ(text(0, AlbumResultsModel::ArtistColumn), kArtist);
    EXPECT_EQ(text(0, AlbumResultsModel::TracksColumn), QStringLiteral("3 of 9 tracks"))
        << "the highest track seen";
    EXPECT_EQ(text(0, AlbumResultsModel::HostsColumn), QStringLiteral("4"))
        << "two hosts, one result on four";
    // Five results are at 192 kbps and one is at 128, so the row shows 192.
    EXPECT_EQ(text(0, AlbumResultsModel::BitRateColumn), QStringLiteral("192 kbps"));
    EXPECT_EQ(text(0, AlbumResultsModel::InLibraryColumn), QStringLiteral("1"));
    EXPECT_EQ(trackNames(0), (QStringList{"01. Low Tide", "04. Beacon", "09. Pier"}))
        << "in track order; Beacon took its number when a hit told it";
    EXPECT_EQ(text(0, AlbumResultsModel::InLibraryColumn, 2), QStringLiteral("Yes"));
    EXPECT_EQ(text(0, AlbumResultsModel::HostsColumn, 0), QStringLiteral("4"));
    EXPECT_EQ(text(1, AlbumResultsModel::TracksColumn), QStringLiteral("1 of 1 tracks"));
    // All six fed results fit, the live album's included, so the status bar counts six.
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Search Results: 6")) << "every track result counts";

    // More hosts for a result show on its album.
    view->ResultUpdated(3, 1, 7, {host1, host2, QStringLiteral("127.0.0.4:6346")});
    // Result 1, the first Beacon, now claims seven hosts, lifting the album's Hosts from 4 to 7.
    EXPECT_EQ(text(0, AlbumResultsModel::HostsColumn), QStringLiteral("7"));
}

// A host listed in spam.dat is marked; its results never reach an album but show as hidden in the
// status bar.
TEST_F(AlbumsTest, AResultOfAMarkedHostStaysOutOfTheAlbumsAndIsCountedHidden)
{
    const QString marked = QStringLiteral("127.0.0.9:6346");
    QFile spam(data(QStringLiteral("spam.dat")));
    ASSERT_TRUE(spam.open(QIODevice::WriteOnly));
    spam.write("host " + marked.toLatin1() + "\n");
    spam.close();
    // Called after spam.dat is written so that the view reads the marked host before the search
    // starts.
    view->Initialize();
    albumSearch(kArtist, kAlbum);
    const QString name = QStringLiteral("Glass Arcade - Harbour Lights - %1 - %2.mp3");
    feed(name.arg("01", "Low Tide"), {}, 0, 192, {QStringLiteral("127.0.0.2:6346")});
    feed(name.arg("02", "Pier"), {}, 0, 192, {marked});
    ASSERT_EQ(albums().rowCount(), 1);
    EXPECT_EQ(trackNames(0), QStringList{"01. Low Tide"});
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Search Results: 1 (1 hidden)"));
}

// Track 1: the 128 kbps result is dropped despite five hosts; the two 192 kbps results tie at two
// hosts, and the one whose host holds three tracks wins. Track 2 goes to three hosts, track 3 to
// the only 192 kbps result, and track 4 is in the library.
TEST_F(AlbumsTest, DownloadAlbumTakesTheUsualBitRateTheMostHostsAndTheHostsHoldingMost)
{
    view->SetLibraryLookup(
        [](const QString&, const QString&, const QString& title) { return title == QStringLiteral("Kept"); });
    albumSearch(kArtist, kAlbum);
    const QString many = QStringLiteral("127.0.0.2:6346"); // holds tracks 1, 2 and 3
    const QString one = QStringLiteral("127.0.0.3:6346");
    const QString other = QStringLiteral("127.0.0.4:6346");
    const QString name = QStringLiteral("Glass Arcade - Harbour Lights - %1 - %2.mp3");
    feed(name.arg("01", "One"), {}, 0, 128, {other}, 5); // not the usual bit rate
    const int32_t one1 = feed(name.arg("01", "One"), {}, 0, 192, {many}, 2);
    feed(name.arg("01", "One"), {}, 0, 192, {one}, 2); // as many hosts, its host holds less
    feed(name.arg("02", "Two"), {}, 0, 192, {many}, 1);
    const int32_t two = feed(name.arg("02", "Two"), {}, 0, 192, {other}, 3); // the most hosts
    const int32_t three = feed(name.arg("03", "Three"), {}, 0, 192, {many}, 1);
    feed(name.arg("03", "Three"), {}, 0, 128, {other}, 9);
    feed(name.arg("04", "Kept"), {}, 0, 192, {many}, 1);
    ASSERT_EQ(albums().rowCount(), 1);

    int32_t nextDownload = 70;
    // Answers only the download-into-folder calls, with 70, 71 and 72 in call order; returning
    // false leaves every other call to the scripted replies.
    engine.answer = [&](const QString& call, Variant& result) {
        if (!call.startsWith(QStringLiteral("Search#109(")))
            return false;
        result = nextDownload++;
        return true;
    };
    // With the notice on, the legal notice is shown as the album download runs.
    options->ShowLegalNotice = true;
    SelectRows(tvwAlbums, {0});
    engine.calls.clear();
    view->DownloadAlbum();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("modal|Legal Notice"));
    // Each download names the search id, the chosen result and the "Artist/Album" folder.
    const QString into = QStringLiteral("Search#109(3,%1,\"Glass Arcade/Harbour Lights\")");
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Search#1")),
              (QStringList{into.arg(one1), into.arg(two), into.arg(three)}));
    EXPECT_EQ(window->downloadsView().downloads().rowCount(), 3);
    // The library's track counts as complete before any download finishes.
    EXPECT_EQ(text(0, AlbumResultsModel::TracksColumn), QStringLiteral("1 of 4 complete"))
        << "the library's track";
    EXPECT_EQ(text(0, AlbumResultsModel::StatusColumn, 0), QStringLiteral("Downloading"));

    // As the downloads complete, the album row counts them.
    engine.replies[QStringLiteral("Download#2(71)")] = int32_t(DownloadState::Complete);
    // Download 71 is track two's; these replies make it report Complete and give its file name
    // when the event is handled.
    engine.replies[QStringLiteral("Download#4(71)")] =
        QStringLiteral("Glass Arcade - Harbour Lights - 02 - Two.mp3");
    window->dnaDownloadEventUpdate(71);
    EXPECT_EQ(text(0, AlbumResultsModel::TracksColumn), QStringLiteral("2 of 4 complete"));
    EXPECT_EQ(text(0, AlbumResultsModel::StatusColumn, 1), QStringLiteral("Complete"));

    // Nothing is fetched twice.
    engine.calls.clear();
    // Tracks already downloading, complete or in the library are skipped, so a second press issues
    // no downloads.
    view->DownloadAlbum();
    EXPECT_TRUE(engine.callsStartingWith(QStringLiteral("Search#109")).isEmpty());
}

// A track row, unlike an album row, downloads as one song without a folder, using the result with
// the most hosts.
TEST_F(AlbumsTest, ATrackRowDownloadsAsASingleSong)
{
    albumSearch(kArtist, kAlbum);
    feed(QStringLiteral("Glass Arcade - Harbour Lights - 01 - One.mp3"), {}, 0, 192, {}, 1);
    const int32_t most =
        feed(QStringLiteral("Glass Arcade - Harbour Lights - 01 - One.mp3"), {}, 0, 192, {}, 6);
    tvwAlbums->expandAll();
    // The first track row under the first album, selected as a whole row.
    tvwAlbums->selectionModel()->select(albums().index(0, 0, albums().index(0, 0)),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    engine.calls.clear();
    view->DownloadSelected();
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Search#1")),
              QStringList{QStringLiteral("Search#16(3,%1)").arg(most)});
}

// Slashes and backslashes become dashes, blanks are trimmed, and an empty part, "." or ".."
// becomes Unknown Artist or Unknown Album.
TEST_F(AlbumsTest, AnAlbumsFolderNamesBothPartsAndNeverAnEmptyOne)
{
    const std::tuple<const char*, const char*, const char*> folders[] = {
        {"Glass Arcade", "Harbour Lights", "Glass Arcade/Harbour Lights"},
        {"AC/DC", "Back\\Forth", "AC-DC/Back-Forth"},
        {"", "Harbour Lights", "Unknown Artist/Harbour Lights"},
        {" Glass Arcade ", " \t", "Glass Arcade/Unknown Album"},
        {"..", ".", "Unknown Artist/Unknown Album"},
    };
    for (const auto& [artist, album, folder] : folders)
        EXPECT_EQ(AlbumDownloads::folderOf(QString::fromLatin1(artist), QString::fromLatin1(album)),
                  QString::fromLatin1(folder));
}

// A listening host given as address:port is browsed, while the firewalled one given by its 32-hex
// id is not; Pier is searched as "Artist Title" because the library lacks it, while Kept is not.
TEST_F(AlbumsTest, FindMissingTracksBrowsesTheAlbumsHostsAndSearchesItsWantedTitles)
{
    view->SetLibraryLookup(
        [](const QString&, const QString&, const QString& title) { return title == QStringLiteral("Kept"); });
    albumSearch(kArtist, kAlbum);
    const QString listening = QStringLiteral("127.0.0.2:6346");
    const QString firewalled = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    feed(QStringLiteral("Glass Arcade - Harbour Lights - 01 - Kept.mp3"), {}, 0, 192, {listening});
    feed(QStringLiteral("Glass Arcade - Harbour Lights - 02 - Pier.mp3"), {}, 0, 192, {firewalled});
    engine.replies[QStringLiteral("Search#104(\"127.0.0.2:6346\")")] = int32_t(20);
    engine.replies[QStringLiteral("Search#1(\"Glass Arcade Pier\")")] = int32_t(21);
    SelectRows(tvwAlbums, {0});
    // The user's search is stopped first, to show that the browse and follow-up searches still
    // feed the album.
    view->StopSearch();
    engine.calls.clear();
    view->FindMissingTracks();
    EXPECT_EQ(engine.calls,
              (QStringList{"Search#104(\"127.0.0.2:6346\")", "Search#1(\"Glass Arcade Pier\")"}))
        << "a firewalled host cannot be browsed; a track in the library is not looked for";

    // What they find fills the album in, though the user's search has stopped; other albums
    // of the host stay out.
    feed(QStringLiteral("Glass Arcade - Harbour Lights - 03 - Found.mp3"), {}, 0, 192, {listening}, 1, 20);
    // The browsed host's other album stays out of the rows.
    feed(QStringLiteral("Glass Arcade - Other Album - 01 - Elsewhere.mp3"), {}, 0, 192, {listening}, 1, 20);
    // Pier found by the follow-up search from a new host brings the album to three hosts.
    feed(QStringLiteral("Glass Arcade - Pier.mp3"), {}, 0, 192, {QStringLiteral("127.0.0.5:6346")}, 1, 21);
    ASSERT_EQ(albums().rowCount(), 1);
    EXPECT_EQ(trackNames(0), (QStringList{"01. Kept", "02. Pier", "03. Found"}));
    EXPECT_EQ(text(0, AlbumResultsModel::HostsColumn), QStringLiteral("3"));
    // Results under ids 20 and 21 add to the album without adding to the search's count.
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Search Results: 2"))
        << "they are the album's, not the search's";

    // A new search ends them.
    engine.calls.clear();
    // Starting a search stops the browse and the follow-up search, then clears the rows.
    albumSearch(kArtist, kAlbum);
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("Search#2(20)")));
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("Search#2(21)")));
    EXPECT_EQ(albums().rowCount(), 0);
}

// The wish keeps artist and album as exact, downloads what it finds, and lists the titles seen so
// far as the tracks it waits for.
TEST_F(AlbumsTest, KeepSearchingOnAnAlbumRowWishesForTheWholeAlbum)
{
    albumSearch(kArtist, kAlbum);
    feed(QStringLiteral("Glass Arcade - Harbour Lights - 01 - Tide.mp3"));
    feed(QStringLiteral("Glass Arcade - Harbour Lights - 02 - Pier.mp3"));
    SelectRows(tvwAlbums, {0});
    view->KeepSearchingAlbum();
    const WishlistModel& wishes = view->wishlist().model();
    ASSERT_EQ(wishes.rowCount(), 1);
    const Wish& wish = wishes.at(0);
    EXPECT_EQ(wish.mode, Wish::Album);
    EXPECT_EQ(wish.text, kArtist);
    EXPECT_EQ(wish.second, kAlbum);
    EXPECT_TRUE(wish.exact);
    EXPECT_TRUE(wish.download);
    EXPECT_EQ(wish.tracks, (QStringList{"Tide", "Pier"})) << "it ends when the library holds these";
    EXPECT_TRUE(wish.lastRun.isValid()) << "the running search was its first run";
    EXPECT_TRUE(childNamed<QWidget>(view, QStringLiteral("frmWishlist"))->isVisible());
    // The saved wishlist holds the album with its space written as %20.
    EXPECT_TRUE(TFileUtils::LoadFileText(data(QStringLiteral("wishlist.dat"))).contains("Harbour%20Lights"));

    // From the entry, the keys must be there, as for a search.
    childNamed<QComboBox>(view, QStringLiteral("cmbAlbums"))->setEditText(QString());
    // Keep Searching from the entry checks the keys as a search does, so the empty album is
    // refused and no wish is added.
    view->KeepSearching();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("information|Information|Please enter your search keys."));
    EXPECT_EQ(wishes.rowCount(), 1);
}

// Hits that carry no album make the view browse their host, once per host, and only when the
// artist is the one searched; no album row appears until the browse tells one.
TEST_F(AlbumsTest, AHostWhoseHitDidNotTellTheAlbumIsBrowsedOnceAndItsListFillsTheAlbumIn)
{
    albumSearch(kArtist, kAlbum);
    const QString host = QStringLiteral("127.0.0.2:6346");
    engine.replies[QStringLiteral("Search#104(\"127.0.0.2:6346\")")] = int32_t(20);
    feed(QStringLiteral("Glass Arcade - Low Tide.mp3"), {}, 0, 192, {host});
    feed(QStringLiteral("Glass Arcade - Pier.mp3"), {}, 0, 192, {host});
    feed(QStringLiteral("Other Band - Song.mp3"), {}, 0, 192, {QStringLiteral("127.0.0.3:6346")});
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Search#104")),
              QStringList{"Search#104(\"127.0.0.2:6346\")"})
        << "each host once, and only for the artist searched";
    EXPECT_EQ(albums().rowCount(), 0);

    // The browse's list gives the album from the name's shape here and from metadata for Pier,
    // while the other album stays out.
    feed(QStringLiteral("Glass Arcade - Harbour Lights - 01 - Low Tide.mp3"), {}, 0, 192, {host}, 1, 20);
    feed(QStringLiteral("Glass Arcade - Pier.mp3"), kAlbum, 2, 192, {host}, 1, 20);
    feed(QStringLiteral("Glass Arcade - Other Album - 01 - Elsewhere.mp3"), {}, 0, 192, {host}, 1, 20);
    ASSERT_EQ(albums().rowCount(), 1);
    EXPECT_EQ(trackNames(0), (QStringList{"01. Low Tide", "02. Pier"}));
}

} // namespace
