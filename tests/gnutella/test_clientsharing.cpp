// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/enginecontract.h"
#include "downloadingclient.h"
#include "engine/engineloader.h"
#include "engine/gnucdna.h"
#include "engine/gnucdnaisearchevent.h"
#include "settings/p2poptions.h"
#include "support/localnetwork.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The engine set up the way the program sets it up, with songs already in its music folder,
// connected to one node of the local network.
struct SharingClient {
    SharingClient(const LocalNetwork& network, int node, const QMap<QString, QByteArray>& songs, bool share,
                  bool listens)
    {
        for (auto it = songs.cbegin(); it != songs.cend(); ++it)
            music.write(it.key(), it.value());
        if (!engine.CreateEngine(LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY)), 0))
            return;
        // The local network is all there is: no bootstrap hosts.
        engine.Prefs->put(PrefsMember::Bootstrap, false);
        engine.Prefs->put(PrefsMember::TargetUltrapeers, 4);
        engine.Prefs->put(PrefsMember::ConcurrentAttempts, 6);
        options.DownloadsPath = music.path();
        options.PartialsPath = partials.path();
        options.MaxDownloads = 30;
        options.MaxKbpsDownloads = 1024;
        options.ShareMusicFolder = share;
        options.MaxKbpsUploads = 0;
        options.MaxUploads = 4;
        apply();
        // Not listening stands for a host behind a router that nobody outside can reach.
        if (!listens)
            engine.Prefs->put(PrefsMember::ListenWhenConnected, false);
        engine.Core->call(CoreMember::ConnectTo, {network.address(node)});
        waitUntil([&] {
            return engine.Network->call(NetworkMember::ConnectedNodes).toInt() == 1 &&
                   (!listens || !share || engine.Core->call(CoreMember::ListenPort).toInt() > 0);
        });
    }
    bool ready() const
    {
        return engine.ready() && engine.Network->call(NetworkMember::ConnectedNodes).toInt() == 1;
    }
    // Hands the options over again, as the Control Panel's OK does, and waits until the folder
    // is read.
    void apply()
    {
        engine.PushPreferences(options);
        waitUntil([&] { return !engine.Prefs->call(PrefsMember::ScanningShares).toBool(); }, 20000);
    }

    TestFolder music;
    TestFolder partials;
    TP2POptions options;
    TGnucDNA engine;
};

QStringList names(const QList<QByteArray>& lines)
{
    QStringList found;
    for (const QByteArray& line : lines)
        found << QJsonDocument::fromJson(line).object().value(QStringLiteral("name")).toString();
    return found;
}

const QString kSong = QStringLiteral("Shared Artist - Shared Song.mp3");

// The most hosts that a tavrin-peer leaf's searches found offering one file, searching again
// until at least atLeast offer it or the time is up (a leaf's new route table may take half a
// minute to reach its ultrapeer).
int hostsFound(const LocalNetwork& network, int node, const QString& text, int atLeast, int seconds)
{
    QElapsedTimer clock;
    clock.start();
    int most = 0;
    do {
        for (const QByteArray& line : network.search(node, text, 2))
            most =
                std::max(most, QJsonDocument::fromJson(line).object().value(QStringLiteral("hosts")).toInt());
    } while (most < atLeast && clock.elapsed() < seconds * 1000);
    return most;
}

// Reachable, the client's hits give its address and the file comes straight from it; behind a
// router, the downloader pushes through the ultrapeer and the client connects out to serve it.
TEST(ClientSharing, AClientSharesItsMusicFolderDirectlyAndThroughAPush)
{
    for (const bool listens : {true, false}) {
        SCOPED_TRACE(listens ? "reachable" : "firewalled");
        LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
        const int ultrapeer = network.addUltrapeer({});
        ASSERT_GE(ultrapeer, 0);
        const QByteArray song =
            LocalNetwork::musicFile(QStringLiteral("Shared Artist"), QStringLiteral("Shared Song"), 11)
                .repeated(3);
        SharingClient client(network, ultrapeer, {{kSong, song}}, true, listens);
        ASSERT_TRUE(client.ready());
        EXPECT_EQ(client.engine.Core->call(CoreMember::ListenPort).toInt() > 0, listens);
        EXPECT_EQ(client.engine.Network->call(NetworkMember::Firewalled).toBool(), !listens)
            << "firewalled as it says";

        EXPECT_TRUE(names(network.search(ultrapeer, QStringLiteral("shared song"))).contains(kSong))
            << "a tavrin-peer leaf finds it";
        DownloadingClient other(network, ultrapeer);
        EXPECT_EQ(other.fetchFirst(QStringLiteral("shared song")), song);
    }
}

TEST(ClientSharing, WithSharingOffTheMusicFolderIsNotFound)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const int ultrapeer = network.addUltrapeer({});
    ASSERT_GE(ultrapeer, 0);
    const QByteArray song =
        LocalNetwork::musicFile(QStringLiteral("Shared Artist"), QStringLiteral("Shared Song"), 12);
    SharingClient client(network, ultrapeer, {{kSong, song}}, false, true);
    ASSERT_TRUE(client.ready());
    EXPECT_EQ(client.engine.Core->call(CoreMember::ListenPort).toInt(), 0)
        << "a host that shares nothing does not listen";
    EXPECT_TRUE(network.search(ultrapeer, QStringLiteral("shared song")).isEmpty());

    // Turned on and off again in the Control Panel.
    client.options.ShareMusicFolder = true;
    client.apply();
    EXPECT_EQ(hostsFound(network, ultrapeer, QStringLiteral("shared song"), 1, 45), 1);
    waitUntil([&] { return client.engine.Core->call(CoreMember::ListenPort).toInt() > 0; }, 3000);
    EXPECT_GT(client.engine.Core->call(CoreMember::ListenPort).toInt(), 0) << "sharing, it listens at once";
    client.options.ShareMusicFolder = false;
    client.apply();
    EXPECT_TRUE(network.search(ultrapeer, QStringLiteral("shared song")).isEmpty());
}

// A download that completes lands in the music folder and is shared from there without a
// restart; the ultrapeer learns of it with the leaf's next route table, which it takes at most
// twice a minute.
TEST(ClientSharing, ACompletedDownloadIsSharedWithoutARestart)
{
    LocalNetwork network(QStringLiteral(TAVRIN_PEER_PROGRAM));
    const QByteArray song = LocalNetwork::musicFile(QStringLiteral("Passed On"), QStringLiteral("Tune"), 13);
    const int source = network.addUltrapeer({{QStringLiteral("Passed On - Tune.mp3"), song}});
    ASSERT_GE(source, 0);
    const int ultrapeer = network.addUltrapeer({}, {source});
    ASSERT_GE(ultrapeer, 0);
    SharingClient client(network, ultrapeer, {}, true, true);
    ASSERT_TRUE(client.ready());

    TGnucDNAISearchEvent sink(QStringLiteral("dnaSearchEvent"), nullptr);
    int32_t found = -1;
    sink.OnResult = [&](auto*, int32_t, int32_t result) { found = result; };
    sink.ConnectSink(client.engine.Search);
    int32_t id = -1;
    for (int attempt = 0; attempt < 10 && found < 0; ++attempt) {
        id = client.engine.Search->call(SearchMember::Start, {QStringLiteral("passed tune")}).toInt();
        waitUntil([&] { return found >= 0; }, 1000);
    }
    ASSERT_GE(found, 0);
    const int32_t transfer = client.engine.Search->call(SearchMember::Download, {id, found}).toInt();
    waitUntil(
        [&] {
            return client.engine.Download->call(DownloadMember::State, {transfer}).toInt() ==
                   int32_t(DownloadState::Complete);
        },
        20000);
    ASSERT_EQ(client.engine.Download->call(DownloadMember::State, {transfer}).toInt(),
              int32_t(DownloadState::Complete));
    sink.DisconnectSink();

    EXPECT_EQ(hostsFound(network, ultrapeer, QStringLiteral("passed tune"), 2, 50), 2)
        << "the source and now the client offer it";
}

} // namespace
