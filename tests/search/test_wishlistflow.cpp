// SPDX-License-Identifier: GPL-3.0-or-later
// Keep Searching through the real window and the real engine on a local network of tavrin-peer
// nodes, with the resend interval shortened: a wish made while no host has the song fetches it
// once a host sharing it joins, a file is announced once however many hosts offer it, a find
// below the wish's bit rate is passed over, and a restart keeps the wishes and what they saw.

#include "downloads/downloadsmodel.h"
#include "downloads/fradownloads.h"
#include "search/frasearch.h"
#include "search/resultsmodel.h"
#include "search/wishlist.h"
#include "search/wishlistfile.h"
#include "search/wishlistmodel.h"
#include "support/childnamed.h"
#include "support/waituntil.h"
#include "support/windowonlocalnetwork.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QString kProductKey = QStringLiteral("Software\\TavrinWishlistFlow");
const QString kArtist = QStringLiteral("Lantern Choir");
const QString kTitle = QStringLiteral("Night Ferry");
const QString kName = QStringLiteral("Lantern Choir - Night Ferry.mp3");
// Each wish goes out again at most this often; the list one search in a twelfth of it.
constexpr int kIntervalSeconds = 6;

struct WishlistFlowTest : WindowOnLocalNetwork {
    int hub = -1;

    void SetUp() override
    {
        network.logQueries();
        // The one host at first shares something else.
        hub = network.addUltrapeer({{QStringLiteral("Other Band - Other Song.mp3"),
                                     LocalNetwork::musicFile(QStringLiteral("Other Band"),
                                                             QStringLiteral("Other Song"), 0)}});
        ASSERT_GE(hub, 0);
        readyOptions(hub, kProductKey);
        options->WishResendSeconds = kIntervalSeconds;
        start();
    }

    void start()
    {
        openWindow(kProductKey);
        ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(*window));
    }

    TfraSearch& view() { return window->searchView(); }
    Wishlist& wishlist() { return view().wishlist(); }

    // A song search for the wanted song, then Keep Searching on it.
    void keepSearchingForTheSong()
    {
        childNamed<QRadioButton>(&view(), QStringLiteral("radSearchSong"))->click();
        childNamed<QComboBox>(&view(), QStringLiteral("cmbSongArtists"))->setEditText(kArtist);
        childNamed<QLineEdit>(&view(), QStringLiteral("txtSongTitle"))->setText(kTitle);
        view().StartSearch();
        view().KeepSearching();
        ASSERT_EQ(wishlist().model().rowCount(), 1);
    }

    // A host joins the network sharing files.
    void hostJoins(const QMap<QString, QByteArray>& files) { ASSERT_GE(network.addUltrapeer(files, {hub}), 0); }

    // Lets the wishlist run for this many intervals.
    static void runIntervals(double intervals) { waitUntil([] { return false; }, int(intervals * kIntervalSeconds * 1000)); }
};

TEST_F(WishlistFlowTest, AWishMadeWhileNoHostHasTheSongFetchesItOnceAHostSharingItJoins)
{
    QElapsedTimer sinceFirstQuery;
    sinceFirstQuery.start();
    ASSERT_NO_FATAL_FAILURE(keepSearchingForTheSong());
    QSignalSpy sent(&wishlist(), &Wishlist::searchSent);
    QSignalSpy found(&wishlist(), &Wishlist::found);
    QElapsedTimer clock;
    clock.start();
    const QByteArray song = LocalNetwork::musicFile(kArtist, kTitle, 2);
    ASSERT_NO_FATAL_FAILURE(hostJoins({{kName, song}}));

    const qint64 joined = clock.elapsed();
    waitUntil([&] { return wishlist().model().at(0).state == Wish::State::Done; }, 90000);
    ASSERT_EQ(wishlist().model().at(0).state, Wish::State::Done);
    // How long the song took from its host joining, for the record (never asserted).
    RecordProperty("millisecondsFromHostToSong", int(clock.elapsed() - joined));
    QFile landed(app.file(QStringLiteral("My Music/") + kName));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), song);
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(window->downloadsView().downloads().rowCount(), 1) << "downloaded once";
    // At most one search of the wish an interval: the Keep Searching on a running search counts
    // as the first.
    const double intervals = double(clock.elapsed()) / (kIntervalSeconds * 1000);
    EXPECT_LE(sent.size(), int(intervals) + 1);
    EXPECT_GE(sent.size(), 1);
    // On the wire: the queries for the song the hub took from us, the user's own search first (a
    // song search asks the network for its artist and keeps the title's results).
    const int onTheWire = network.queriesFromLeaves(hub, kArtist);
    EXPECT_GE(onTheWire, 1);
    EXPECT_LE(onTheWire, int(double(sinceFirstQuery.elapsed()) / (kIntervalSeconds * 1000)) + 1);
    EXPECT_EQ(wishlist().model().at(0).found, 1);
    // Done, it is not sent again.
    const qsizetype before = sent.size();
    runIntervals(1.5);
    EXPECT_EQ(sent.size(), before);
}

TEST_F(WishlistFlowTest, AFileIsAnnouncedOnceBelowTheBitRateNeverAndARestartKeepsWhatWasSeen)
{
    ASSERT_NO_FATAL_FAILURE(keepSearchingForTheSong());
    // Only told of finds, at 192 kbit/s at least.
    QAbstractItemModel& model = wishlist().model();
    ASSERT_TRUE(model.setData(model.index(0, WishlistModel::DownloadColumn), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(model.setData(model.index(0, WishlistModel::BitRateColumn), 192, Qt::EditRole));
    QSignalSpy found(&wishlist(), &Wishlist::found);
    QSignalSpy sent(&wishlist(), &Wishlist::searchSent);

    // A copy at 128 kbit/s is passed over.
    ASSERT_NO_FATAL_FAILURE(hostJoins({{kName, LocalNetwork::musicFile(kArtist, kTitle, 0)}}));
    waitUntil([&] { return sent.size() >= 2; }, 60000);
    ASSERT_GE(sent.size(), 2);
    // The user's own search lists it, with its bit rate: the wishlist sees it there too.
    view().StartSearch();
    ResultsModel& results = view().results();
    waitUntil([&] { return results.rowCount() >= 1; }, 20000);
    ASSERT_EQ(results.rowCount(), 1);
    EXPECT_EQ(results.at(0).bitRate, 128);
    waitUntil([] { return false; }, Wishlist::SettleMilliseconds + 1000);
    EXPECT_EQ(found.size(), 0);

    // One at 224 kbit/s is announced; a second host with the same file is not announced again.
    const QByteArray good = LocalNetwork::musicFile(kArtist, kTitle, 3);
    ASSERT_NO_FATAL_FAILURE(hostJoins({{kName, good}}));
    waitUntil([&] { return found.size() >= 1; }, 60000);
    ASSERT_EQ(found.size(), 1);
    ASSERT_NO_FATAL_FAILURE(hostJoins({{QStringLiteral("Lantern Choir - Night Ferry (copy).mp3"), good}}));
    const qsizetype sentBefore = sent.size();
    waitUntil([&] { return sent.size() >= sentBefore + 2; }, 60000);
    runIntervals(0.5);
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(window->downloadsView().downloads().rowCount(), 0) << "the wish only tells";

    // A restart keeps the wish and what it saw.
    window.reset();
    start();
    ASSERT_EQ(wishlist().model().rowCount(), 1);
    const Wish& kept = wishlist().model().at(0);
    EXPECT_EQ(kept.text, kArtist);
    EXPECT_EQ(kept.second, kTitle);
    EXPECT_EQ(kept.minBitRate, 192);
    EXPECT_FALSE(kept.download);
    EXPECT_EQ(kept.found, 1);
    QSignalSpy foundAfter(&wishlist(), &Wishlist::found);
    QSignalSpy sentAfter(&wishlist(), &Wishlist::searchSent);
    waitUntil([&] { return sentAfter.size() >= 2; }, 60000);
    ASSERT_GE(sentAfter.size(), 1);
    runIntervals(0.5);
    EXPECT_EQ(foundAfter.size(), 0);
}

} // namespace
