// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/enginecontract.h"
#include "downloadingclient.h"
#include "engine/engineloader.h"
#include "engine/gnucdnaidownloadevent.h"
#include "engine/gnucdnainetworkevent.h"
#include "engine/gnucdnaisearchevent.h"
#include "support/localnetwork.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSslSocket>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QMap<QString, QByteArray> songs(const QStringList& names, int seed)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : names)
        files.insert(name, LocalNetwork::musicFile(name.section(QLatin1Char('-'), 0, 0).trimmed(),
                                                   name.section(QLatin1Char('-'), 1).trimmed(),
                                                   seed + int(qHash(name) % 1000)));
    return files;
}

TEST(LocalNetwork, LeafFindsFilesTwoHopsAwayWithMergedHostCounts)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const auto shared = songs({"Beatles - Yesterday.mp3"}, 1);
    auto first = songs({"Beatles - Help.mp3", "Stones - Angie.mp3"}, 2);
    first.insert(shared.firstKey(), shared.first());
    const int a = network.addUltrapeer(first);
    ASSERT_GE(a, 0);
    const int b = network.addUltrapeer(shared, {a});
    ASSERT_GE(b, 0);

    const QList<QByteArray> lines = network.search(b, QStringLiteral("beatles"));
    QMap<QString, int> hosts;
    for (const QByteArray& line : lines) {
        const QJsonObject result = QJsonDocument::fromJson(line).object();
        hosts.insert(result.value(QStringLiteral("name")).toString(),
                     result.value(QStringLiteral("hosts")).toInt());
    }
    EXPECT_EQ(hosts.value(QStringLiteral("Beatles - Yesterday.mp3")), 2) << "the same file on two nodes";
    EXPECT_EQ(hosts.value(QStringLiteral("Beatles - Help.mp3")), 1) << "found two hops away";
    EXPECT_FALSE(hosts.contains(QStringLiteral("Stones - Angie.mp3")));
}

// The ultrapeers whose files a search found, by the number each file name carries.
QSet<int> answeringNodes(const QList<QByteArray>& lines)
{
    QSet<int> nodes;
    for (const QByteArray& line : lines)
        nodes.insert(QJsonDocument::fromJson(line)
                         .object()
                         .value(QStringLiteral("name"))
                         .toString()
                         .section(QLatin1Char(' '), 3, 3)
                         .section(QLatin1Char('.'), 0, 0)
                         .toInt());
    return nodes;
}

TEST(LocalNetwork, DynamicQueryReachesEveryUltrapeerForRareFilesAndStopsEarlyForPopularOnes)
{
    // A hub ultrapeer with six more around it. Each shares one "rare" file and many "popular"
    // ones; a leaf of the hub searches for both.
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const int hub = network.addUltrapeer({}, {}, {QStringLiteral("--hop-wait"), QStringLiteral("150")});
    ASSERT_GE(hub, 0);
    const int around = 6;
    for (int node = 1; node <= around; ++node) {
        QMap<QString, QByteArray> files;
        files.insert(QStringLiteral("Rare - Gem %1.mp3").arg(node), QByteArray::number(node).repeated(50));
        for (int i = 0; i < 100; ++i)
            files.insert(QStringLiteral("Popular - Song %1 %2.mp3").arg(node).arg(i),
                         QByteArray::number(node * 1000 + i).repeated(20));
        ASSERT_GE(network.addUltrapeer(files, {hub}), 0);
    }
    // Let every ultrapeer's connection to the hub come up.
    waitUntil([] { return false; }, 1000);

    const QSet<int> rare = answeringNodes(network.search(hub, QStringLiteral("rare gem"), 5));
    EXPECT_EQ(rare, (QSet<int>{1, 2, 3, 4, 5, 6})) << "few results: every ultrapeer is asked";

    const QList<QByteArray> popular = network.search(hub, QStringLiteral("popular song"), 5);
    EXPECT_GE(popular.size(), 150) << "enough results";
    const QSet<int> asked = answeringNodes(popular);
    EXPECT_GE(asked.size(), 1);
    EXPECT_LT(asked.size(), around) << "many results: the query stops before every ultrapeer has it";
}

TEST(LocalNetwork, EngineSearchRaisesEventsAndDisconnectCompletes)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    // Small files: the search only counts hits, and 200 full-size songs take the sanitizer
    // build's node most of the start-up wait to hash.
    QMap<QString, QByteArray> many;
    for (int i = 0; i < 200; ++i)
        many.insert(QStringLiteral("Band - Track %1.mp3").arg(i), QByteArray::number(i).repeated(20));
    const int node = network.addUltrapeer(many);
    ASSERT_GE(node, 0);

    const auto core = LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY))();
    ASSERT_TRUE(core);
    const auto search = core->call(CoreMember::SearchObject).toObject();
    TGnucDNAINetworkEvent networkSink(QStringLiteral("dnaNetworkEvent"), nullptr);
    TGnucDNAISearchEvent searchSink(QStringLiteral("dnaSearchEvent"), nullptr);
    int changes = 0;
    int results = 0;
    int pauses = 0;
    networkSink.OnChange = [&](auto*, int32_t) { ++changes; };
    searchSink.OnResult = [&](auto*, int32_t, int32_t) { ++results; };
    searchSink.OnPaused = [&](auto*, int32_t) { ++pauses; };
    networkSink.ConnectSink(core->call(CoreMember::NetworkObject).toObject());
    searchSink.ConnectSink(search);

    core->call(CoreMember::ConnectTo, {network.address(node)});
    // The node count is read at once; the change event arrives on this thread a little later.
    waitUntil([&] {
        return changes >= 1 && core->call(CoreMember::NetworkObject)
                                       .toObject()
                                       ->call(NetworkMember::ConnectedNodes)
                                       .toInt() == 1;
    });
    ASSERT_EQ(core->call(CoreMember::NetworkObject).toObject()->call(NetworkMember::ConnectedNodes).toInt(),
              1);
    EXPECT_GE(changes, 1);
    const int32_t id = search->call(SearchMember::Start, {QStringLiteral("band track")}).toInt();
    waitUntil([&] { return pauses > 0; });
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(results, 150) << "the search pauses itself after enough results";
    search->call(SearchMember::Stop, {id});
    search->call(SearchMember::Continue, {id});
    waitUntil([&] { return results == 200; });
    EXPECT_EQ(results, 200) << "continued, the same files are not repeated";

    search->call(SearchMember::End, {id});
    // An ended search raises nothing more, even while its hits still arrive.
    const int32_t ended = search->call(SearchMember::Start, {QStringLiteral("band track")}).toInt();
    search->call(SearchMember::End, {ended});
    const int before = results;
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(results, before);
    core->call(CoreMember::Disconnect);
    EXPECT_TRUE(core->call(CoreMember::Connected).toBool());
    waitUntil([&] { return !core->call(CoreMember::Connected).toBool(); }, 5000);
    EXPECT_FALSE(core->call(CoreMember::Connected).toBool());
    networkSink.DisconnectSink();
    searchSink.DisconnectSink();
}

TEST(LocalNetwork, ResultDownloadsFromEveryNodeIntoTheMusicFolder)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const QByteArray song = LocalNetwork::musicFile(QStringLiteral("Band"), QStringLiteral("Song"), 77);
    const QMap<QString, QByteArray> files{{QStringLiteral("Band - Song.mp3"), song.repeated(4)}};
    const int a = network.addUltrapeer(files);
    const int b = network.addUltrapeer(files, {a});
    ASSERT_GE(b, 0);

    DownloadingClient client(network, b);
    const int32_t id = client.search->call(SearchMember::Start, {QStringLiteral("band song")}).toInt();
    waitUntil([&] {
        return client.found >= 0 && client.search->call(SearchMember::Hosts, {id, client.found}).toInt() == 2;
    });
    ASSERT_GE(client.found, 0);
    EXPECT_EQ(client.search->call(SearchMember::Hosts, {id, client.found}).toInt(), 2);

    const int32_t transfer = client.fetch(id, client.found);
    EXPECT_EQ(client.download->call(DownloadMember::Ids).toIntArray(), QList<int32_t>{transfer});
    ASSERT_EQ(client.download->call(DownloadMember::State, {transfer}).toInt(),
              int32_t(DownloadState::Complete));
    EXPECT_GT(client.updates, 1);
    const QString name = client.download->call(DownloadMember::FileName, {transfer}).toString();
    EXPECT_EQ(name, QStringLiteral("Band - Song.mp3"));
    QFile file(client.music.file(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), files.first());
    EXPECT_EQ(client.download->call(DownloadMember::Received, {transfer}).toInt(), files.first().size());
    client.download->call(DownloadMember::ForgetCompleted);
    EXPECT_TRUE(client.download->call(DownloadMember::Ids).toIntArray().isEmpty())
        << "housekeeping forgets it";
}

// Two downloads complete before the client hears of either: the first event's housekeeping
// must not forget the second completion before its own event is read.
TEST(LocalNetwork, CompletionsThatArriveTogetherAreAllRead)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const QMap<QString, QByteArray> files = songs({QStringLiteral("Burst - One.mp3"), QStringLiteral("Burst - Two.mp3"),
                                                   QStringLiteral("Burst - Three.mp3")}, 3);
    // Three downloads at once from one node, which holds one slot per address unless told.
    ASSERT_GE(network.addUltrapeer(files, {}, {QStringLiteral("--slots-per-address"), QStringLiteral("3")}), 0);
    DownloadingClient client(network, 0);
    const int32_t id = client.search->call(SearchMember::Start, {QStringLiteral("burst")}).toInt();
    waitUntil([&] { return client.results.size() == files.size(); });
    ASSERT_EQ(client.results.size(), files.size());

    QList<int32_t> completed;
    int lost = 0;
    // As the main window handles the event.
    client.downloadSink.OnUpdate = [&](auto*, int32_t transfer) {
        try {
            if (client.download->call(DownloadMember::State, {transfer}).toInt() ==
                int32_t(DownloadState::Complete)) {
                completed << transfer;
                client.download->call(DownloadMember::FileName, {transfer});
                client.download->call(DownloadMember::Size, {transfer});
                client.download->call(DownloadMember::ForgetCompleted);
            } else {
                client.download->call(DownloadMember::Received, {transfer});
            }
        } catch (const AutomationError&) {
            ++lost;
        }
    };
    QList<int32_t> transfers;
    for (int32_t result : client.results)
        transfers << client.search->call(SearchMember::Download, {id, result}).toInt();
    // The transfers finish on the engine's threads while this thread hears nothing.
    QElapsedTimer clock;
    clock.start();
    while (QDir(client.music.path()).entryList(QDir::Files).size() < files.size() && clock.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_EQ(QDir(client.music.path()).entryList(QDir::Files).size(), files.size());
    waitUntil([&] { return completed.size() + lost >= transfers.size(); }, 5000);
    EXPECT_EQ(lost, 0);
    std::sort(completed.begin(), completed.end());
    EXPECT_EQ(completed, transfers);
    EXPECT_TRUE(client.download->call(DownloadMember::Ids).toIntArray().isEmpty())
        << "each forgotten once read";
}

// After Download#18 or #19 the engine says nothing more of a download until Download#17; after
// that its next progress, and at the latest its completion, raise an OnUpdate. The client sets
// the row itself on a resume, so nothing is promised for the resume as such; and the state read
// between calls runs ahead of the events, which are queued, so the completion is awaited as an
// event, the way the main window learns of it.
TEST(LocalNetwork, APausedOrRemovedDownloadRaisesNothingUntilResumed)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const QMap<QString, QByteArray> files =
        songs({QStringLiteral("Quiet - One.mp3"), QStringLiteral("Quiet - Two.mp3")}, 40);
    ASSERT_GE(network.addUltrapeer(files), 0);
    DownloadingClient client(network, 0);
    client.prefs->put(PrefsMember::MaxKbpsDownloads, 8.0f);
    const int32_t id = client.search->call(SearchMember::Start, {QStringLiteral("quiet")}).toInt();
    waitUntil([&] { return client.results.size() == files.size(); });
    ASSERT_EQ(client.results.size(), files.size());
    QList<int32_t> heard;
    QList<int32_t> heardComplete; // the downloads an event found complete
    client.downloadSink.OnUpdate = [&](auto*, int32_t transfer) {
        heard << transfer;
        if (client.download->call(DownloadMember::State, {transfer}).toInt() ==
            int32_t(DownloadState::Complete))
            heardComplete << transfer;
    };
    const int32_t paused = client.search->call(SearchMember::Download, {id, client.results[0]}).toInt();
    const int32_t removed = client.search->call(SearchMember::Download, {id, client.results[1]}).toInt();
    waitUntil([&] { return heard.contains(paused) && heard.contains(removed); }, 20000);
    ASSERT_TRUE(heard.contains(paused) && heard.contains(removed)) << "bytes arrived for both";
    for (int32_t transfer : {paused, removed})
        client.download->call(DownloadMember::Pause, {transfer});
    client.download->call(DownloadMember::Remove, {removed});
    heard.clear();
    waitUntil([] { return false; }, 2000);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(client.download->call(DownloadMember::State, {paused}).toInt(), 2);
    EXPECT_EQ(client.download->call(DownloadMember::Ids).toIntArray(), QList<int32_t>{paused});

    client.prefs->put(PrefsMember::MaxKbpsDownloads, 0.0f);
    client.download->call(DownloadMember::Resume, {paused});
    waitUntil([&] { return heardComplete.contains(paused); }, 30000);
    EXPECT_TRUE(heardComplete.contains(paused)) << "the completion is raised once resumed";
    EXPECT_EQ(client.download->call(DownloadMember::State, {paused}).toInt(),
              int32_t(DownloadState::Complete));
    EXPECT_FALSE(heard.contains(removed));
}

TEST(LocalNetwork, AFirewalledLeafThreeHopsAwayIsFoundAndPushed)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const QByteArray song = LocalNetwork::musicFile(QStringLiteral("Hidden"), QStringLiteral("Track"), 5);
    const QMap<QString, QByteArray> files{{QStringLiteral("Hidden - Track.mp3"), song.repeated(3)}};
    // The leaf sits at the far end of a chain of three ultrapeers: the query reaches its
    // ultrapeer with its last TTL, and the push goes back three hops.
    const int first = network.addUltrapeer({});
    const int second = network.addUltrapeer({}, {first});
    const int third = network.addUltrapeer({}, {second});
    ASSERT_GE(third, 0);
    ASSERT_GE(network.addFirewalledLeaf(files, third), 0);

    DownloadingClient client(network, first);
    // The leaf may still be connecting: ask again until its hit comes.
    int32_t id = -1;
    for (int attempt = 0; attempt < 10 && client.found < 0; ++attempt) {
        id = client.search->call(SearchMember::Start, {QStringLiteral("hidden track")}).toInt();
        waitUntil([&] { return client.found >= 0; }, 1000);
    }
    ASSERT_GE(client.found, 0);

    const int32_t transfer = client.fetch(id, client.found);
    ASSERT_EQ(client.download->call(DownloadMember::State, {transfer}).toInt(),
              int32_t(DownloadState::Complete));
    QFile file(client.music.file(client.download->call(DownloadMember::FileName, {transfer}).toString()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), files.first());
}

TEST(LocalNetwork, AFirewalledLeafIsPushedThroughItsProxyOnceTheUltrapeerOfItsHitIsGone)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const QByteArray song = LocalNetwork::musicFile(QStringLiteral("Proxied"), QStringLiteral("Tune"), 9);
    const QMap<QString, QByteArray> files{{QStringLiteral("Proxied - Tune.mp3"), song.repeated(3)}};
    // Two ultrapeers that do not know each other, both the leaf's: its hits reach the
    // downloader through the first only.
    const int first = network.addUltrapeer({});
    const int second = network.addUltrapeer({});
    ASSERT_GE(second, 0);
    ASSERT_GE(network.addFirewalledLeaf(files, {first, second}), 0);

    DownloadingClient client(network, first);
    int32_t id = -1;
    for (int attempt = 0; attempt < 10 && client.found < 0; ++attempt) {
        id = client.search->call(SearchMember::Start, {QStringLiteral("proxied tune")}).toInt();
        waitUntil([&] { return client.found >= 0; }, 1000);
    }
    ASSERT_GE(client.found, 0);
    // Once both ultrapeers have long agreed to be its proxies, the leaf's hits name both.
    waitUntil([] { return false; }, 500);
    client.found = -1;
    id = client.search->call(SearchMember::Start, {QStringLiteral("proxied tune")}).toInt();
    waitUntil([&] { return client.found >= 0; }, 3000);
    ASSERT_GE(client.found, 0);

    // The way back to the leaf goes with the first ultrapeer.
    network.stop(first);
    const auto networkObject = client.core->call(CoreMember::NetworkObject).toObject();
    waitUntil([&] { return networkObject->call(NetworkMember::ConnectedNodes).toInt() == 0; });
    ASSERT_EQ(networkObject->call(NetworkMember::ConnectedNodes).toInt(), 0);

    const int32_t transfer = client.fetch(id, client.found);
    ASSERT_EQ(client.download->call(DownloadMember::State, {transfer}).toInt(),
              int32_t(DownloadState::Complete));
    QFile file(client.music.file(client.download->call(DownloadMember::FileName, {transfer}).toString()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), files.first());
    EXPECT_GE(networkObject->call(NetworkMember::ProxiedPushes).toInt(), 1)
        << "the push went through the second ultrapeer as proxy";
}

} // namespace

namespace {

// Browse host through the engine's automation: every file of a node comes back as one search,
// which does not pause, with the bit rate and length the node read from its own MP3 files.
TEST(LocalNetwork, ANodeTakesTlsOnItsListeningPortUnlessToldNot)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    struct Case {
        QStringList options;
        bool tls;
    };
    for (const Case& c : {Case{{}, true}, Case{{QStringLiteral("--no-tls")}, false}}) {
        const int node = network.addUltrapeer({}, {}, c.options);
        ASSERT_GE(node, 0);
        QSslSocket client;
        client.setPeerVerifyMode(QSslSocket::VerifyNone);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), network.port(node));
        waitUntil(
            [&] { return client.isEncrypted() || client.state() == QAbstractSocket::UnconnectedState; });
        EXPECT_EQ(client.isEncrypted(), c.tls) << qPrintable(c.options.join(QLatin1Char(' ')));
    }
}

TEST(LocalNetwork, BrowsingANodeListsAllItsFilesWithTheirBitRatesAndLengths)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    QMap<QString, QByteArray> files;
    for (int i = 0; i < 200; ++i)
        files.insert(QStringLiteral("Band - Note %1.txt").arg(i), QByteArray::number(i).repeated(30));
    // 200,000 bytes and more of 128, 160, 192 and 224 kbit/s frames.
    const QMap<QString, std::pair<int, int>> expected{{QStringLiteral("Band - Song 0.mp3"), {128, 12}},
                                                       {QStringLiteral("Band - Song 1.mp3"), {160, 10}},
                                                       {QStringLiteral("Band - Song 2.mp3"), {192, 8}},
                                                       {QStringLiteral("Band - Song 3.mp3"), {224, 7}}};
    for (int seed = 0; seed < 4; ++seed)
        files.insert(QStringLiteral("Band - Song %1.mp3").arg(seed),
                     LocalNetwork::musicFile(QStringLiteral("Band"), QStringLiteral("Song"), seed));
    const int node = network.addUltrapeer(files);
    ASSERT_GE(node, 0);

    const auto core = LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY))();
    ASSERT_TRUE(core);
    const auto search = core->call(CoreMember::SearchObject).toObject();
    TGnucDNAISearchEvent searchSink(QStringLiteral("dnaSearchEvent"), nullptr);
    QList<int32_t> results;
    int pauses = 0;
    searchSink.OnResult = [&](auto*, int32_t, int32_t result) { results << result; };
    searchSink.OnPaused = [&](auto*, int32_t) { ++pauses; };
    searchSink.ConnectSink(search);

    // No connection to the network is needed: the node is asked directly.
    const int32_t id = search->call(SearchMember::Browse, {network.address(node)}).toInt();
    waitUntil([&] { return results.size() == files.size(); });
    EXPECT_EQ(results.size(), files.size());
    EXPECT_EQ(pauses, 0);
    QMap<QString, std::pair<int, int>> audio;
    for (const int32_t result : results) {
        const QString name = search->call(SearchMember::FileName, {id, result}).toString();
        const std::pair<int, int> values{search->call(SearchMember::BitRate, {id, result}).toInt(),
                                         search->call(SearchMember::Seconds, {id, result}).toInt()};
        if (values != std::pair{0, 0})
            audio.insert(name, values);
    }
    EXPECT_EQ(audio, expected);
    EXPECT_THROW(search->call(SearchMember::Browse, {QStringLiteral("not a host")}), AutomationError);
    searchSink.DisconnectSink();
}

} // namespace
