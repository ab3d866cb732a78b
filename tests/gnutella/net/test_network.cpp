// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakeultrapeer.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/net/pushproxyserver.h"
#include "gnutella/protocol/pong.h"
#include "gnutella/protocol/proxiedpush.h"
#include "gnutella/protocol/pushproxymessages.h"
#include "gnutella/protocol/query.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/protocol/vendormessage.h"
#include "gnutella/transfer/httphead.h"
#include "localnode.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace gnutella;

// Builds a chain in which up2 joins up1, the sharing leaf joins up1 and the searching leaf joins
// up2, so a query from the leaf must pass through up2 to up1 and on to the sharing leaf for every
// match to come back.
TEST(NetworkEngine, LeafSearchesThroughTwoUltrapeers)
{
    Node up1(true, {"Beatles - Yesterday.mp3", "Other - Song.mp3"});
    Node up2(true, {"Beatles - Help.mp3"});
    Node sharingLeaf(false, {"Beatles - Yesterday.mp3", "Quiet - Tune.mp3"});
    Node leaf(false, {});
    up2.engine.connectTo(local(up1.engine.listenPort()));
    sharingLeaf.engine.connectTo(local(up1.engine.listenPort()));
    leaf.engine.connectTo(local(up2.engine.listenPort()));
    waitUntil([&] {
        // Each ultrapeer sees two links (up1: up2 and the sharing leaf; up2: up1 and the leaf) and
        // the leaf sees one; anything less means some part of the chain is not yet up.
        return up1.engine.nodeCount() == 2 && up2.engine.nodeCount() == 2 && leaf.engine.nodeCount() == 1;
    });
    // The ASSERTs stop the test here if waitUntil gave up, since the query below would then find
    // too few nodes to reach.
    ASSERT_EQ(leaf.engine.nodeCount(), 1);
    ASSERT_EQ(up1.engine.nodeCount(), 2);
    // Let the leaf's routing table arrive.
    waitUntil([] { return false; }, 300);

    // "beatles" matches Yesterday on up1, Help on up2 and Yesterday on the sharing leaf, three
    // hits in all; "Other - Song.mp3" on up1 does not match and must not appear.
    leaf.engine.query(QStringLiteral("beatles"));
    waitUntil([&] { return leaf.names().size() >= 3; });
    // Two of the three names are the same, because two nodes share a file of that name; the list
    // is compared whole, so a missing or extra hit fails it.
    EXPECT_EQ(leaf.names(), (QStringList{"Beatles - Help.mp3", "Beatles - Yesterday.mp3",
                                         "Beatles - Yesterday.mp3"}));
    // The two copies of Yesterday are the same file: one URN.
    QList<QByteArray> urns;
    // Gathers the URN of every Yesterday result over all hits, expecting one from up1 and one from
    // the sharing leaf.
    for (const QueryHitPayload& hit : leaf.hits)
        for (const HitResult& r : hit.results)
            if (r.name.contains(QStringLiteral("Yesterday")))
                urns << r.sha1Urn;
    // Exactly two: the same name on two nodes gives two results, not one merged result.
    ASSERT_EQ(urns.size(), 2);
    // The node fixtures fill each file with its name repeated, as the Tiger tree check further
    // down relies on, so equal names mean equal bytes and one SHA-1.
    EXPECT_EQ(urns[0], urns[1]);
    // The URN must be in the textual urn:sha1: form that the HTTP GET by URN further down also
    // uses.
    EXPECT_TRUE(urns[0].startsWith("urn:sha1:"));

    // The sharing leaf's table keeps queries for words it lacks away from it.
    leaf.hits.clear();
    // Only the sharing leaf holds both words; up1 passes the query to it only if the leaf's
    // routing table lists them.
    leaf.engine.query(QStringLiteral("quiet tune"));
    waitUntil([&] { return !leaf.hits.isEmpty(); });
    // A single name: up1 and up2 have nothing with "quiet" and must not answer.
    EXPECT_EQ(leaf.names(), QStringList{"Quiet - Tune.mp3"});

    // Set by the disconnected signal, so the wait below ends as soon as the leaf reports it has
    // let go of every link.
    bool done = false;
    QObject::connect(&leaf.engine, &NetworkEngine::disconnected, [&] { done = true; });
    // Disconnecting closes the leaf's own links; up2 learns of it only when its side of the link
    // closes, hence the separate wait below.
    leaf.engine.disconnectNetwork();
    waitUntil([&] { return done; });
    EXPECT_TRUE(done);
    EXPECT_EQ(leaf.engine.nodeCount(), 0);
    // up2 drops from two links to one: up1 stays, only the leaf is gone.
    waitUntil([&] { return up2.engine.nodeCount() == 1; });
    EXPECT_EQ(up2.engine.nodeCount(), 1);
}

// The leaf starts from a host cache holding one dead entry and up2, wants two ultrapeers, and must
// reach its second one by learning of up1 from up2 rather than from its cache.
TEST(NetworkEngine, LeafKeepsConnectionsFromItsCacheAndLearnsHosts)
{
    // up1 and up2 are linked first, so up1 is a host up2 knows to offer the leaf.
    Node up1(true, {});
    Node up2(true, {});
    Node leaf(false, {});
    up2.engine.connectTo(local(up1.engine.listenPort()));
    // up1 counting one link means up2's link to it is established before the leaf starts.
    waitUntil([&] { return up1.engine.nodeCount() == 1; });
    // Port 1 on loopback has no listener, so dialling it fails; the cache holds two hosts but only
    // one answers.
    leaf.cache.add(HostCache::Ultrapeers, local(1)); // nothing listens there
    leaf.cache.add(HostCache::Ultrapeers, local(up2.engine.listenPort()));
    // Two wanted: after joining up2 the leaf must keep looking, and the dead entry alone cannot
    // satisfy that.
    leaf.engine.settings.targetUltrapeers = 2;
    leaf.engine.connectNetwork();
    // At least one, since the order in which the cache is tried is not fixed here.
    waitUntil([&] { return leaf.engine.nodeCount() >= 1; });
    EXPECT_GE(leaf.engine.nodeCount(), 1);
    // up2 offered up1 in its answer.
    waitUntil([&] { return leaf.cache.hosts(HostCache::Ultrapeers).contains(local(up1.engine.listenPort())); });
    EXPECT_TRUE(leaf.cache.hosts(HostCache::Ultrapeers).contains(local(up1.engine.listenPort())));
    // Five seconds is room for the leaf to dial the learned host after the dead one has failed or
    // been set aside.
    waitUntil([&] { return leaf.engine.nodeCount() == 2; }, 5000);
    EXPECT_EQ(leaf.engine.nodeCount(), 2) << "the dead host waits; the learned one is joined";
}

// A peer that sends one oversized message is dropped while another leaf on the same ultrapeer
// keeps being served.
TEST(NetworkEngine, OnlyTheOffendingConnectionIsDropped)
{
    Node up(true, {"Some - Song.mp3"});
    Node good(false, {});
    // The well-behaved leaf is linked first and checked again after the drop.
    good.engine.connectTo(local(up.engine.listenPort()));
    // A peer that sends a message over the size limit.
    auto* socket = new QTcpSocket;
    socket->connectToHost(QHostAddress::LocalHost, up.engine.listenPort());
    // Raising this side's own payload limit lets it send the 100 KiB message below; the ultrapeer
    // is expected to hold a lower limit and close the link.
    Connection::Settings rude;
    rude.maxPayload = 1024 * 1024;
    Connection offender(socket, Connection::Role::Initiator, rude);
    // Two links at the ultrapeer: the good leaf and the offender.
    waitUntil([&] { return offender.isEstablished() && up.engine.nodeCount() == 2; });
    ASSERT_EQ(up.engine.nodeCount(), 2);
    bool dropped = false;
    QObject::connect(&offender, &Connection::closed, [&] { dropped = true; });
    // 100 KiB of filler as a QueryHit payload, well past the size the ultrapeer accepts.
    offender.send(Message{{NewGuid(), QueryHit, 1, 0, 0}, QByteArray(100 * 1024, 'x')});
    waitUntil([&] { return dropped; });
    EXPECT_TRUE(dropped);
    // The count falling from two to one shows only the offender went.
    EXPECT_EQ(up.engine.nodeCount(), 1);
    // The good leaf's query still gets a hit, so the ultrapeer kept serving after the drop.
    good.engine.query(QStringLiteral("song"));
    waitUntil([&] { return !good.hits.isEmpty(); });
    EXPECT_EQ(good.names(), QStringList{"Some - Song.mp3"}) << "the other leaf is served as before";
}

// A GIV line that parses is handed with its socket to givHandler; one with no end or a bad GUID is
// closed by the engine.
TEST(NetworkEngine, GivConnectionsGoToTheirHandlerAndBrokenOnesAreClosed)
{
    Node up(true, {});
    QList<GivLine> givs;
    std::vector<std::unique_ptr<QTcpSocket>> handed;
    // The handler takes each socket and the test wraps it in a unique_ptr so it lives until the
    // test ends and is then deleted.
    up.engine.givHandler = [&](const GivLine& giv, QTcpSocket* socket) {
        givs << giv;
        handed.emplace_back(socket);
    };
    // Each connection gets its own socket, waits to connect and writes the bytes in one go; the
    // socket is returned so the test can watch its state.
    const auto connectAndSend = [&](const QByteArray& bytes) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, up.engine.listenPort());
        socket->waitForConnected(5000);
        socket->write(bytes);
        return socket;
    };
    // Index 5, a 32-digit hex GUID and a percent-encoded name, then the blank line that ends the
    // GIV, then four bytes that belong to the handler.
    const auto good = connectAndSend("GIV 5:00112233445566778899AABBCCDDEEFF/Some%20Song.mp3\r\n\r\nHTTP");
    // A line that runs past GivLine::MaxBytes with no newline, so the reader can only give up on
    // it.
    const auto endless = connectAndSend("GIV " + QByteArray(GivLine::MaxBytes + 100, 'x'));
    // A GUID that is not hex, ended by bare newlines; it must be refused on content, not on
    // length.
    const auto garbled = connectAndSend("GIV 5:not-a-guid/x.mp3\n\n");
    // Waits for all three outcomes together: one GIV handed over and both bad sockets closed by
    // the node.
    waitUntil([&] {
        return !givs.isEmpty() && endless->state() == QAbstractSocket::UnconnectedState &&
               garbled->state() == QAbstractSocket::UnconnectedState;
    });
    // Only the well-formed line reaches the handler.
    ASSERT_EQ(givs.size(), 1);
    EXPECT_EQ(givs[0].index, 5u);
    // The GUID is compared as lowercase hex because toHex writes lowercase, whatever the case in
    // the line.
    EXPECT_EQ(givs[0].serventGuid.toHex(), "00112233445566778899aabbccddeeff");
    // The %20 in the line is decoded to a space in the name.
    EXPECT_EQ(givs[0].name, QStringLiteral("Some Song.mp3"));
    // The bytes after the GIV block arrive on the handed socket; waiting for four of them before
    // reading avoids reading too early.
    waitUntil([&] { return handed[0]->bytesAvailable() >= 4; });
    // The engine must have stopped reading at the end of the GIV block, leaving what follows on
    // the socket.
    EXPECT_EQ(handed[0]->readAll(), "HTTP") << "what follows the GIV line is left for the handler";
    EXPECT_EQ(endless->state(), QAbstractSocket::UnconnectedState) << "a GIV line that never ends";
    EXPECT_EQ(garbled->state(), QAbstractSocket::UnconnectedState);
}

// Hosts learned through a handshake are saved and read back; a hand-written file with malformed
// lines loads only its good entries.
TEST(NetworkEngine, LearnedHostsAreWrittenToTheCacheFile)
{
    Node up1(true, {});
    Node up2(true, {});
    Node leaf(false, {});
    up2.engine.connectTo(local(up1.engine.listenPort()));
    waitUntil([&] { return up1.engine.nodeCount() == 1; });
    leaf.engine.connectTo(local(up2.engine.listenPort()));
    // Two or more ultrapeers cached: up2, dialled directly, and up1, learned from up2.
    waitUntil([&] { return leaf.cache.hosts(HostCache::Ultrapeers).size() >= 2; });
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("ultracache.net"));
    // Saving and loading go through the same file, so both ultrapeers must survive the round trip.
    ASSERT_TRUE(leaf.cache.save(HostCache::Ultrapeers, path));
    HostCache reread;
    ASSERT_TRUE(reread.load(HostCache::Ultrapeers, path));
    EXPECT_TRUE(reread.hosts(HostCache::Ultrapeers).contains(local(up1.engine.listenPort())));
    EXPECT_TRUE(reread.hosts(HostCache::Ultrapeers).contains(local(up2.engine.listenPort())));

    // Six lines of mixed quality: junk text, an address with a trailing timestamp, a bad octet, an
    // address with no port, an empty line and a zero port.
    folder.write(QStringLiteral("messy.net"), "junk\r\n10.0.0.1:6346 2004-12-18T23:47Z\r\n999.1.1.1:5\r\n"
                                             "10.0.0.2\r\n\r\n10.0.0.3:0\r\n");
    HostCache messy;
    ASSERT_TRUE(messy.load(HostCache::Hosts, folder.file(QStringLiteral("messy.net"))));
    // Only two of the six lines are expected to load.
    EXPECT_EQ(messy.hosts(HostCache::Hosts).size(), 2) << "malformed lines are skipped";
}

// An ultrapeer offered its own listening address, by pong, by its cache or by hand, must never
// link to itself.
TEST(NetworkEngine, AnUltrapeerNeverConnectsToItself)
{
    Node up(true, {});
    // The address under which other nodes would reach this ultrapeer.
    const HostAddress own = local(up.engine.listenPort());
    const HostAddress stranger = local(1); // nothing listens there
    // A peer that offers our own address back, in its handshake and in a pong.
    FakeUltrapeer fake({own, stranger});
    // A target of four makes the ultrapeer want more links, so it would dial any offered host it
    // keeps.
    up.engine.settings.targetUltrapeers = 4;
    up.engine.connectTo(fake.address());
    waitUntil([&] { return fake.connection && fake.connection->isEstablished(); });
    ASSERT_TRUE(fake.connection && fake.connection->isEstablished());
    PongPayload pong;
    pong.ip = own.ip;
    pong.port = own.port;
    // The GGEP UP extension marks the pong as coming from an ultrapeer, so it is taken into the
    // Ultrapeers list, not the plain Hosts list.
    pong.ggep = {{"UP", QByteArray("\x01\x00\x00", 3)}};
    fake.connection->send(Message{{NewGuid(), Pong, 1, 0, 0}, pong.encode()});
    // The stranger appearing shows the handshake offer has been read.
    waitUntil([&] { return up.cache.hosts(HostCache::Ultrapeers).contains(stranger); });
    // An extra 300 ms lets the pong, sent after the handshake, be read too before the own address
    // is checked for.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(up.cache.hosts(HostCache::Ultrapeers).contains(stranger)) << "the other offer is kept";
    EXPECT_FALSE(up.cache.hosts(HostCache::Ultrapeers).contains(own));

    // Neither a cache file of an earlier run nor a request by hand makes it dial itself.
    up.cache.add(HostCache::Ultrapeers, own);
    // Both a direct request and a general connect round are tried with the own address already in
    // the cache.
    up.engine.connectTo(own);
    up.engine.connectNetwork();
    // Waits out 1.5 s so any dial to itself would have had time to be made and counted.
    waitUntil([] { return false; }, 1500);
    // Only the fake ultrapeer's link: a link to itself would add two, one outgoing and one
    // incoming.
    EXPECT_EQ(up.engine.nodeCount(), 1) << "only the fake peer: no connection to itself";

    // A peer whose handshake names our own listening address as its own is us: refused.
    auto* socket = new QTcpSocket;
    // Dials the ultrapeer's port by hand, posing as an ultrapeer whose handshake gives the
    // ultrapeer's own listening address.
    socket->connectToHost(QHostAddress::LocalHost, own.port);
    Connection::Settings mirror;
    mirror.ultrapeer = true;
    mirror.listenAddress = own;
    // The Initiator role makes this side send the CONNECT carrying listenAddress.
    Connection self(socket, Connection::Role::Initiator, mirror);
    bool refused = false;
    QObject::connect(&self, &Connection::refused, [&] { refused = true; });
    // Ends on either outcome so the test fails quickly rather than waiting if the link is taken.
    waitUntil([&] { return refused || self.isEstablished(); });
    // Refusal is detected from the other side's handshake answer, emitted here as the refused
    // signal.
    EXPECT_TRUE(refused);
}

// X-Try-Ultrapeers offers only addresses peers said they listen on, never the source port of a
// socket.
TEST(NetworkEngine, TryUltrapeersOffersOnlyListeningAddresses)
{
    Node up1(true, {});
    Node up2(true, {});
    // up2 joins up1 and says where it listens, so up1 has one address worth offering.
    up2.engine.connectTo(local(up1.engine.listenPort()));
    // An ultrapeer that does not say where it listens: its socket's port is no address to offer.
    auto* silentSocket = new QTcpSocket;
    // An ultrapeer link with no listenAddress set: up1 sees only its socket's ephemeral port.
    silentSocket->connectToHost(QHostAddress::LocalHost, up1.engine.listenPort());
    Connection::Settings silentSettings;
    silentSettings.ultrapeer = true;
    Connection silent(silentSocket, Connection::Role::Initiator, silentSettings);
    // Two links at up1 (up2 and the silent one) before the asking leaf connects.
    waitUntil([&] { return up1.engine.nodeCount() == 2 && silent.isEstablished(); });
    ASSERT_EQ(up1.engine.nodeCount(), 2);

    auto* askingSocket = new QTcpSocket;
    askingSocket->connectToHost(QHostAddress::LocalHost, up1.engine.listenPort());
    // Empty settings: a plain leaf whose only purpose is to read up1's handshake answer.
    Connection asking(askingSocket, Connection::Role::Initiator, {});
    waitUntil([&] { return asking.isEstablished(); });
    ASSERT_TRUE(asking.isEstablished());
    const QList<HostAddress> offered = ParseTryHosts(asking.peerHeaders().header("X-Try-Ultrapeers"));
    // Exactly up2's listening address: the silent ultrapeer's port is left out even though it is a
    // linked ultrapeer.
    EXPECT_EQ(offered, QList<HostAddress>{local(up2.engine.listenPort())})
        << asking.peerHeaders().header("X-Try-Ultrapeers").constData();
    EXPECT_TRUE(up1.cache.hosts(HostCache::Ultrapeers).contains(local(up2.engine.listenPort())))
        << "an incoming ultrapeer's listening address is worth keeping";
    // The silent socket's own port is its ephemeral source port, which must not enter the cache.
    EXPECT_FALSE(up1.cache.hosts(HostCache::Ultrapeers).contains(local(silentSocket->localPort())));
}

// A push naming a file's index, or index 0, makes the leaf connect back, say GIV with that index,
// and serve the file by URN over that connection.
TEST(NetworkEngine, APushIsAnsweredWithAGivEvenForIndexZero)
{
    Node leaf(false, {"Some - Song.mp3", "Other - Tune.mp3"});
    FakeUltrapeer up({});
    // Links the leaf to the fake ultrapeer so the ultrapeer can query it and push to it.
    ASSERT_TRUE(up.linkedFrom(leaf.engine));
    // The leaf's hit gives its servent GUID, the file's index and its URN.
    const std::optional<QueryHitPayload> hit = up.hitFor(QStringLiteral("some song"));
    // The query matches "Some - Song.mp3" only; "Other - Tune.mp3" must not be returned.
    ASSERT_TRUE(hit && hit->results.size() == 1);
    const HitResult file = hit->results[0];
    // A non-zero index is what makes the index-0 round below a separate case.
    ASSERT_NE(file.index, 0u);
    // The file fixture holds its name repeated 100 times, so its Tiger root can be computed here
    // from that alone.
    EXPECT_EQ(file.tigerRoot, TigerTree::rootOf(QByteArray("Some - Song.mp3").repeated(100)))
        << "hits carry the Tiger tree root of shared files";

    // A pusher that knows the index, and one that knows only the SHA-1 (index 0): the leaf
    // connects back to each, says GIV with the index it was given, and serves by URN there.
    for (const uint32_t index : {file.index, 0u}) {
        // A fresh listener for each round, so a connection seen is the answer to this round's
        // push.
        QTcpServer downloader;
        ASSERT_TRUE(downloader.listen(QHostAddress::LocalHost, 0));
        PushPayload push;
        push.serventGuid = hit->serventGuid;
        push.index = index;
        // The push names the loopback address and the downloader's port for the leaf to dial.
        push.ip = local(0).ip;
        push.port = downloader.serverPort();
        // Sent from the fake ultrapeer as if it had routed the push from elsewhere.
        up.connection->send(Message{{NewGuid(), Push, 3, 0, 0}, push.encode()});
        waitUntil([&] { return downloader.hasPendingConnections(); });
        ASSERT_TRUE(downloader.hasPendingConnections()) << "index " << index;
        std::unique_ptr<QTcpSocket> socket(downloader.nextPendingConnection());
        // GIV ends with a blank line; 200 bytes is enough to see it.
        waitUntil([&] { return socket->peek(200).contains("\n\n"); });
        const QByteArray givText = socket->readAll();
        // Only the first line is parsed; trimmed drops the carriage return.
        const auto giv = GivLine::parse(givText.split('\n').front().trimmed());
        ASSERT_TRUE(giv) << givText.constData();
        // The GIV repeats the index exactly as pushed, 0 included, not the index looked up from
        // the URN.
        EXPECT_EQ(giv->index, index);
        EXPECT_EQ(giv->serventGuid, hit->serventGuid);

        // Range 0-4 asks for five bytes, offsets 0 through 4, which are "Some " from the repeated
        // file name.
        socket->write("GET /uri-res/N2R?" + file.sha1Urn + " HTTP/1.1\r\nRange: bytes=0-4\r\n\r\n");
        waitUntil([&] { return socket->peek(4096).endsWith("Some "); });
        const QByteArray answer = socket->readAll();
        // 206 marks a partial answer to the range; the body must be exactly those five bytes after
        // the header block.
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 206")) << answer.constData();
        EXPECT_TRUE(answer.endsWith("\r\n\r\nSome ")) << answer.constData();
    }
}

// Pushes used for downloads are answered each time; pushes whose connections nobody uses are held
// to a rate per address.
TEST(NetworkEngine, PushesCountAgainstTheLimitsOnlyWhenTheirConnectionsGoUnused)
{
    Node leaf(false, {"Some - Song.mp3"});
    FakeUltrapeer up({});
    ASSERT_TRUE(up.linkedFrom(leaf.engine));
    const std::optional<QueryHitPayload> hit = up.hitFor(QStringLiteral("some song"));
    ASSERT_TRUE(hit && hit->results.size() == 1);
    // Builds and sends one push for the hit's file with the given port on loopback.
    const auto pushTo = [&](quint16 port) {
        PushPayload push;
        push.serventGuid = hit->serventGuid;
        push.index = hit->results[0].index;
        push.ip = local(0).ip;
        push.port = port;
        up.connection->send(Message{{NewGuid(), Push, 3, 0, 0}, push.encode()});
    };

    // A downloader that takes a file on each connection it is pushed, one after another, as
    // someone taking several files does: each push is answered at once.
    QTcpServer downloader;
    ASSERT_TRUE(downloader.listen(QHostAddress::LocalHost, 0));
    // Six rounds, each taking a file before the next push, exceed the rate that applies to unused
    // pushes below, so use must stop them being counted.
    for (int round = 1; round <= 6; ++round) {
        pushTo(downloader.serverPort());
        // Two seconds is well below the spacing held for unused pushes, so each push is answered
        // right away.
        waitUntil([&] { return downloader.hasPendingConnections(); }, 2000);
        ASSERT_TRUE(downloader.hasPendingConnections()) << "push " << round;
        std::unique_ptr<QTcpSocket> socket(downloader.nextPendingConnection());
        waitUntil([&] { return socket->peek(200).contains("\n\n"); });
        socket->readAll();
        socket->write("GET /uri-res/N2R?" + hit->results[0].sha1Urn +
                      " HTTP/1.1\r\nRange: bytes=0-4\r\n\r\n");
        waitUntil([&] { return socket->peek(4096).endsWith("Some "); });
        // Each connection is really used for a transfer, which is what keeps it out of the count.
        EXPECT_TRUE(socket->readAll().startsWith("HTTP/1.1 206")) << "push " << round;
    }

    // Pushes whose connections nobody uses are still held to the limits: one connection to the
    // address every few seconds, however many ports they name.
    std::vector<std::unique_ptr<QTcpServer>> unused;
    // Six listeners on six ports, pushed to at once, none of them ever reading the GIV.
    for (int i = 0; i < 6; ++i) {
        unused.push_back(std::make_unique<QTcpServer>());
        ASSERT_TRUE(unused.back()->listen(QHostAddress::LocalHost, 0));
        pushTo(unused.back()->serverPort());
    }
    // Counts the listeners that got a connection, however many ports were named.
    const auto connected = [&] {
        return std::count_if(unused.begin(), unused.end(),
                             [](const auto& s) { return s->hasPendingConnections(); });
    };
    // Waits up to 3 s for the first connection to any of them.
    waitUntil([&] { return connected() >= 1; }, 3000);
    // Gives 500 ms more after the first connection so any further connect within the window would
    // have arrived.
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() >= 500; }, 1000);
    // Exactly one: all six named the same address, so ports do not multiply the allowance.
    EXPECT_EQ(connected(), 1);
}

// One case for the pong test: whether the node listens, and whether its pong should then name a
// port.
struct PongCase {
    const char* name;
    bool listens; // on 127.0.0.1, which hosts here reach
    bool namesPort;
};

// Parameterised so the same pong checks run for a listening and a non-listening node.
class Pongs : public ::testing::TestWithParam<PongCase> {};

// A node's pong gives the address its link is seen at, and a port only when it listens where peers
// can reach it.
TEST_P(Pongs, NameTheAddressTheWorldSeesAndAPortOnlyWhereItIsReachable)
{
    const PongCase& c = GetParam();
    Node node(false, {"Some - Song.mp3"});
    // Listens on loopback only in the listening case; otherwise the node stays unreachable.
    if (c.listens) {
        ASSERT_TRUE(node.engine.listen(QHostAddress::LocalHost, 0));
    }
    FakeUltrapeer up({});
    node.engine.connectTo(up.address());
    waitUntil([&] { return up.connection && up.connection->isEstablished(); });
    ASSERT_TRUE(up.connection && up.connection->isEstablished());
    // The pong must come back under the ping's GUID, which is how it is picked out among
    // everything received.
    const QByteArray guid = NewGuid();
    up.connection->send(Message{{guid, Ping, 1, 0, 0}, {}});
    // Searches all messages the fake ultrapeer received for a Pong with that GUID; nullptr until
    // it arrives.
    const auto pongOf = [&]() -> const Message* {
        for (const Message& m : up.received)
            if (m.header.type == Pong && m.header.guid == guid)
                return &m;
        return nullptr;
    };
    waitUntil([&] { return pongOf() != nullptr; });
    ASSERT_NE(pongOf(), nullptr);
    const auto pong = PongPayload::decode(pongOf()->payload);
    ASSERT_TRUE(pong);
    // The address of the link itself, loopback here, even when the node listens on no address of
    // its own.
    EXPECT_EQ(pong->ip, local(0).ip) << "the link's own address, never 0.0.0.0";
    // The listen port when listening, else 0, as the cases say.
    EXPECT_EQ(pong->port, c.namesPort ? node.engine.listenPort() : 0);
    // One shared file counted in the pong.
    EXPECT_EQ(pong->files, 1u);

    // A pong that names no port gives no host to dial.
    PongPayload portless;
    // A pong carrying an address but no port.
    portless.ip = local(0).ip;
    up.connection->send(Message{{NewGuid(), Pong, 1, 0, 0}, portless.encode()});
    // 200 ms for the portless pong to be read, since nothing observable appears when it is rightly
    // ignored.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(node.cache.hosts(HostCache::Hosts).isEmpty());
}

// Case names from each PongCase's name field become the test names.
INSTANTIATE_TEST_SUITE_P(NetworkEngine, Pongs,
                         ::testing::Values(PongCase{"NotListening", false, false},
                                           PongCase{"Listening", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ultrapeer's handshake answer carries X-Degree and X-Dynamic-Querying, with the degree
// matching its own maxUltrapeers setting.
TEST(NetworkEngine, AnUltrapeerAnnouncesHighOutdegreeAndDynamicQuerying)
{
    // Leaves of today refuse an ultrapeer without both: 403 "High Outdegree and Dynamic
    // Querying Required".
    Node up(true, {});
    auto* socket = new QTcpSocket;
    socket->connectToHost(QHostAddress::LocalHost, up.engine.listenPort());
    // Empty settings: connects as a plain leaf, reading only the headers of the answer.
    Connection leaf(socket, Connection::Role::Initiator, {});
    waitUntil([&] { return leaf.isEstablished(); });
    ASSERT_TRUE(leaf.isEstablished());
    // At least 16, the least the comment above says leaves accept.
    EXPECT_GE(leaf.peerHeaders().header("X-Degree").toInt(), 16);
    // The announced degree must be the setting, not a fixed number, so the two stay in step.
    EXPECT_EQ(leaf.peerHeaders().header("X-Degree").toInt(), up.engine.settings.maxUltrapeers);
    EXPECT_EQ(leaf.peerHeaders().header("X-Dynamic-Querying"), QByteArray("0.1"));
    // The setting itself must be 32 or more, so the announced degree is one the ultrapeer keeps.
    EXPECT_GE(up.engine.settings.maxUltrapeers, 32) << "as many ultrapeer connections as announced";
}

// The answer of an ultrapeer to one CONNECT: its status line and headers.
HandshakeBlock replyTo(quint16 port, const QByteArray& connect)
{
    // One raw socket per call, reading the ultrapeer's answer directly rather than through a
    // Connection.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(connect);
    // The reader gathers bytes until a full header block; rest would hold bytes after it and is
    // dropped here.
    HandshakeReader reader;
    HandshakeBlock block;
    QByteArray rest;
    // Feeds whatever arrived on each check until the block is complete; if it never is, the block
    // is returned as the reader left it and the callers' status checks fail.
    waitUntil(
        [&] { return reader.feed(socket.readAll(), block, rest) == HandshakeReader::Result::Complete; });
    return block;
}

// The ultrapeer's answer to a leaf's CONNECT and to an ultrapeer's CONNECT both announce last-hop
// query routing.
TEST(NetworkEngine, AnUltrapeerAnnouncesRouteTablesToLeavesAndUltrapeers)
{
    // A leaf of another family refuses ("503 Not Good Ultrapeer") an ultrapeer whose answer to
    // this CONNECT lacks X-Ultrapeer-Query-Routing.
    const QByteArray leafConnect =
        "GNUTELLA CONNECT/0.6\r\nX-Max-TTL: 3\r\nX-Dynamic-Querying: 0.1\r\n"
        "X-Requeries: false\r\nX-Query-Routing: 0.1\r\nVendor-Message: 0.2\r\n"
        "X-Ultrapeer-Query-Routing: 0.1\r\nGGEP: 0.5\r\nListen-IP: 127.0.0.1:6346\r\n"
        "Accept-Encoding: deflate\r\nPong-Caching: 0.1\r\nX-Ultrapeer: False\r\n"
        "X-Guess: 0.1\r\nX-Degree: 32\r\nX-Locale-Pref: en\r\nRemote-IP: 127.0.0.1\r\n\r\n";
    // A shorter CONNECT announcing X-Ultrapeer: True and query routing but not
    // X-Ultrapeer-Query-Routing.
    const QByteArray ultrapeerConnect =
        "GNUTELLA CONNECT/0.6\r\nUser-Agent: Peer/1.0\r\nX-Ultrapeer: True\r\n"
        "X-Query-Routing: 0.1\r\nX-Degree: 32\r\nX-Dynamic-Querying: 0.1\r\n\r\n";
    // The same ultrapeer answers both, on separate connections.
    Node up(true, {});
    const HandshakeBlock toLeaf = replyTo(up.engine.listenPort(), leafConnect);
    EXPECT_EQ(toLeaf.statusCode(), 200);
    EXPECT_EQ(toLeaf.header("X-Ultrapeer-Query-Routing"), QByteArray("0.1"));
    // A degree of 32 given as exact text, not only as a number.
    EXPECT_EQ(toLeaf.header("X-Degree"), QByteArray("32"));
    EXPECT_EQ(toLeaf.header("X-Dynamic-Querying"), QByteArray("0.1"));
    // Ultrapeers exchange tables for the last hop when both announce it.
    const HandshakeBlock toUltrapeer = replyTo(up.engine.listenPort(), ultrapeerConnect);
    EXPECT_EQ(toUltrapeer.statusCode(), 200);
    // The answer to the ultrapeer CONNECT still announces it, so both sides announcing it needs
    // only the reply.
    EXPECT_EQ(toUltrapeer.header("X-Ultrapeer-Query-Routing"), QByteArray("0.1"));
}

// The leaf's own CONNECT carries the four headers checked below, read from the fake ultrapeer's
// side.
TEST(NetworkEngine, ALeafAnnouncesWhatUltrapeersOfTodayRequire)
{
    // An ultrapeer of another family takes at most two leaves that lack any of these.
    Node leaf(false, {});
    FakeUltrapeer up({});
    leaf.engine.connectTo(up.address());
    waitUntil([&] { return up.connection && up.connection->isEstablished(); });
    ASSERT_TRUE(up.connection && up.connection->isEstablished());
    // peerHeaders on the accepting side is the CONNECT the leaf sent.
    const HandshakeBlock& connect = up.connection->peerHeaders();
    EXPECT_EQ(connect.header("X-Degree"), QByteArray("32"));
    EXPECT_EQ(connect.header("X-Ultrapeer-Query-Routing"), QByteArray("0.1"));
    EXPECT_EQ(connect.header("X-Dynamic-Querying"), QByteArray("0.1"));
    EXPECT_EQ(connect.header("X-Requeries"), QByteArray("false"));
}

// X-Requeries is written from the setting when each handshake is made, not updated on links
// already made.
TEST(NetworkEngine, ALeafThatRequeriesSaysSoToTheConnectionsItMakesFromThenOn)
{
    // A wishlist with active wishes sends searches again by itself: the handshakes made while
    // it has them say so; those made before said what was true then.
    Node leaf(false, {});
    // First link made while requeries is still false.
    FakeUltrapeer before({});
    leaf.engine.connectTo(before.address());
    waitUntil([&] { return before.connection && before.connection->isEstablished(); });
    ASSERT_TRUE(before.connection && before.connection->isEstablished());
    // Changed between the two handshakes.
    leaf.engine.settings.requeries = true;
    FakeUltrapeer after({});
    leaf.engine.connectTo(after.address());
    waitUntil([&] { return after.connection && after.connection->isEstablished(); });
    ASSERT_TRUE(after.connection && after.connection->isEstablished());
    // The earlier link keeps false and the later one says true.
    EXPECT_EQ(before.connection->peerHeaders().header("X-Requeries"), QByteArray("false"));
    EXPECT_EQ(after.connection->peerHeaders().header("X-Requeries"), QByteArray("true"));
}

TEST(NetworkEngine, ConnectionsOutComeFromTheListeningAddress)
{
    // A node that listens on one loopback address of several dials from it, not from the
    // address the system would pick.
    const QHostAddress second(QStringLiteral("127.0.0.2"));
    // Listens on the second loopback address only.
    Node other(false, {});
    ASSERT_TRUE(other.engine.listen(second, 0));
    FakeUltrapeer fake({});
    other.engine.connectTo(fake.address());
    waitUntil([&] { return fake.connection && fake.connection->isEstablished(); });
    ASSERT_TRUE(fake.connection && fake.connection->isEstablished());
    // The fake sees the engine's socket coming from 127.0.0.2.
    EXPECT_EQ(fake.connection->socket()->peerAddress(), second);
}

// A leaf's query is leaf-guided and uses GGEP H, and a query-status request gets back the number
// of results it has, the number set by the client, or StopQuery once forgotten.
TEST(NetworkEngine, ALeafAnswersQueryStatusRequestsWithTheResultsKept)
{
    Node leaf(false, {});
    FakeUltrapeer up({});
    ASSERT_TRUE(up.linkedFrom(leaf.engine));
    // Filters everything the fake ultrapeer received by message type, in arrival order.
    const auto received = [&](uint8_t type) {
        QList<Message> found;
        for (const Message& m : up.received)
            if (m.header.type == type)
                found << m;
        return found;
    };
    // query returns the GUID the query goes out under, used below to match hits and status
    // requests.
    const QByteArray guid = leaf.engine.query(QStringLiteral("some song"));
    waitUntil([&] { return !received(Query).isEmpty(); });
    ASSERT_FALSE(received(Query).isEmpty());
    const auto payload = QueryPayload::decode(received(Query).front().payload);
    ASSERT_TRUE(payload);
    EXPECT_TRUE(payload->flags & QueryLeafGuided) << "the leaf takes part in its dynamic query";
    EXPECT_TRUE(payload->flags & QueryGgepH);
    ASSERT_FALSE(received(Vendor).isEmpty());
    // The first Vendor message from the leaf must be Messages Supported, or supportedKinds gives
    // nothing.
    const auto kinds = VendorMessage::decode(received(Vendor).front().payload)->supportedKinds();
    ASSERT_TRUE(kinds) << "Messages Supported comes first";
    EXPECT_TRUE(kinds->contains(VendorMessage::Kind{"BEAR", 11, 1}));
    // BEAR 7 version 1 is listed so the ultrapeer knows connect-backs can be sent.
    EXPECT_TRUE(kinds->contains(VendorMessage::Kind{"BEAR", 7, 1})) << "connect-backs are answered";

    QueryHitPayload hit;
    hit.port = 6346;
    hit.ip = local(0).ip;
    // Two results in one hit, so the status before any client report is 2.
    hit.results = {{1, 10, QStringLiteral("Some - Song.mp3"), {}}, {2, 20, QStringLiteral("Some - Song 2.mp3"), {}}};
    hit.serventGuid = NewGuid();
    // Sent under the query's GUID so the leaf counts it as an answer to that query.
    up.connection->send(Message{{guid, QueryHit, 2, 1, 0}, hit.encode()});
    // Clears what was received, asks under the query's GUID, waits for the Vendor reply and
    // decodes its status; nullopt if none came.
    const auto askStatus = [&]() -> std::optional<uint16_t> {
        up.received.clear();
        up.connection->send(Message{{guid, Vendor, 1, 0, 0}, VendorMessage::queryStatusRequest().encode()});
        waitUntil([&] { return !received(Vendor).isEmpty(); });
        if (received(Vendor).isEmpty())
            return std::nullopt;
        EXPECT_EQ(received(Vendor).front().header.guid, guid) << "the answer carries the query's GUID";
        return VendorMessage::decode(received(Vendor).front().payload)->queryStatus();
    };
    // Two results arrived in the hit above.
    EXPECT_EQ(askStatus(), 2) << "the results that arrived";
    // The client says it kept one; from then on the status says 1, not the 2 received.
    leaf.engine.setResultsKept(guid, 1);
    EXPECT_EQ(askStatus(), 1) << "what the client says it kept";
    leaf.engine.forgetQuery(guid);
    // After forgetQuery the answer tells the ultrapeer to stop the query.
    EXPECT_EQ(askStatus(), VendorMessage::StopQuery) << "a query dropped wants nothing more";
}

// hostsReached counts 1 + (d-1) + (d-1)^2 ... up to the TTL: with degree 32, TTL 2 gives 1 + 31 =
// 32 and TTL 3 gives 1 + 31 + 961 = 993.
TEST(DynamicQuery, TtlIsChosenFromTheHostsStillNeeded)
{
    EXPECT_EQ(DynamicQuery::hostsReached(1, 32), 1);
    EXPECT_EQ(DynamicQuery::hostsReached(2, 32), 32);
    EXPECT_EQ(DynamicQuery::hostsReached(3, 32), 1 + 31 + 31 * 31);
    struct Case {
        double hosts;
        int degree;
        int ttl;
    };
    // ttlFor picks the smallest TTL whose reach covers the hosts: 32 hosts fit TTL 2 (32), 33 need
    // TTL 3; with degree 6, TTL 2 reaches 6, so 6 takes TTL 2 and 7 takes TTL 3; 5000 exceeds 993
    // yet stays at TTL 3, the third argument.
    for (const Case& c : {Case{1, 32, 1}, Case{20, 32, 2}, Case{32, 32, 2}, Case{33, 32, 3},
                          Case{5000, 32, 3}, Case{6, 6, 2}, Case{7, 6, 3}})
        EXPECT_EQ(DynamicQuery::ttlFor(c.hosts, c.degree, 3), c.ttl) << c.hosts << " hosts, degree " << c.degree;
}

// A query matches a file when each word is a whole word or the start of one in its name, case
// aside; a listed URN adds its file; a limit cuts the list.
TEST(SharedIndex, QueriesMatchEveryWordAsAWordOrItsStartOrTheUrn)
{
    TestFolder folder;
    // Each file's content is its own name, so every file has a different SHA-1.
    for (const char* name : {"Beatles - Yesterday.mp3", "Beatles - Help.mp3", "Stones - Angie.mp3",
                             "Beat It - Remix.mp3", "Björk - Jóga.mp3"})
        folder.write(QString::fromUtf8(name), QByteArray(name));
    SharedIndex shares;
    shares.scan(folder.path());
    // Five files from a flat folder, the .mp3 names all shared.
    ASSERT_EQ(shares.files().size(), 5u);
    // Runs match and returns the names in the order match gives them.
    const auto names = [&](const QString& query, const QList<QByteArray>& urns = {}, int limit = 100) {
        QStringList found;
        for (const SharedIndex::File* file : shares.match(query, urns, limit))
            found << file->name;
        return found;
    };
    // In name order "Beat It" sorts before "Beatles" (space before l), so Help is second; its URN
    // is used for the URN case.
    const QByteArray help = shares.files()[1].sha1Urn; // the folder is read in name order
    ASSERT_EQ(shares.files()[1].name, QStringLiteral("Beatles - Help.mp3"));
    struct Case {
        QString query;
        QList<QByteArray> urns;
        int limit;
        QStringList expected;
    };
    // "BEAT" as a word start finds "Beat" and "Beatles" in any case; "beat remix" needs both words
    // in one name; "beatles angie" has no file with both; an empty query finds nothing; a URN is
    // added to a word match; limit 2 keeps the first two.
    const Case cases[] = {
        {"beatles", {}, 100, {"Beatles - Help.mp3", "Beatles - Yesterday.mp3"}},
        {"BEAT", {}, 100, {"Beat It - Remix.mp3", "Beatles - Help.mp3", "Beatles - Yesterday.mp3"}},
        {"beat remix", {}, 100, {"Beat It - Remix.mp3"}},
        {"beatles angie", {}, 100, {}},
        {"nothing", {}, 100, {}},
        {"", {}, 100, {}},
        {QString::fromUtf8("jóga"), {}, 100, {QString::fromUtf8("Björk - Jóga.mp3")}},
        {"stones", {help.toLower()}, 100, {"Beatles - Help.mp3", "Stones - Angie.mp3"}},
        {"beat", {}, 2, {"Beat It - Remix.mp3", "Beatles - Help.mp3"}},
    };
    // The query text is printed on failure so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(names(c.query, c.urns, c.limit), c.expected) << c.query.toStdString();
    // Indexes count from 1 in name order: Help at position 1 has index 2.
    EXPECT_EQ(shares.byIndex(2)->name, QStringLiteral("Beatles - Help.mp3"));
    // Index 0 and index 6 (past five files) both give no file.
    EXPECT_EQ(shares.byIndex(0), nullptr);
    EXPECT_EQ(shares.byIndex(6), nullptr);
    // A URN in lowercase finds the same file entry, not a copy.
    EXPECT_EQ(shares.byUrn(help.toLower()), &shares.files()[1]);
}

// Addresses as sorted texts, for comparing lists whatever their order.
template <typename List> QStringList sortedTexts(const List& hosts)
{
    // Texts are sorted so lists kept in different orders compare equal.
    QStringList texts;
    for (const HostAddress& host : hosts)
        texts << host.text();
    texts.sort();
    return texts;
}

// A Messages Supported listing the kinds given, as a peer sends it once the link is up.
Message listing(const QList<VendorMessage::Kind>& kinds)
{
    // Sent as a Vendor message on a link already up.
    return Message{{NewGuid(), Vendor, 1, 0, 0}, VendorMessage::supported(kinds).encode()};
}

// The status line of the answer an engine's port gives to one request.
QByteArray answerTo(quint16 port, const QByteArray& request)
{
    // A fresh socket per request, so each answer stands alone.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(request);
    QByteArray answer;
    // Reads on each check until the header block ends or the node closes the connection.
    waitUntil([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    });
    // left of -1 returns everything, so a closed connection with nothing sent yields an empty
    // line, which is what the test for an oversized head expects.
    return answer.left(answer.indexOf("\r\n"));
}

// A leaf that does not listen takes its ultrapeers as push proxies, tells newer ones of them,
// names them in its hits, and is reached through them by HTTP until it leaves.
TEST(NetworkEngine, AFirewalledLeafTakesItsUltrapeersAsPushProxies)
{
    Node up1(true, {});
    Node up2(true, {});
    // Never listening, so it can only be reached by push.
    Node leaf(false, {"Some - Song.mp3"}); // not listening: firewalled
    int changes = 0;
    // Counts each reachabilityChanged so each proxy gained can be seen to be reported.
    QObject::connect(&leaf.engine, &NetworkEngine::reachabilityChanged, [&] { ++changes; });
    leaf.engine.connectTo(local(up1.engine.listenPort()));
    leaf.engine.connectTo(local(up2.engine.listenPort()));
    // Both ultrapeers have acknowledged the leaf's request once the list holds two.
    waitUntil([&] { return leaf.engine.pushProxies().size() == 2; });
    const QList<HostAddress> proxies = leaf.engine.pushProxies();
    ASSERT_EQ(proxies.size(), 2);
    EXPECT_TRUE(proxies.contains(local(up1.engine.listenPort())));
    EXPECT_TRUE(proxies.contains(local(up2.engine.listenPort())));
    EXPECT_GE(changes, 2) << "each new proxy is reported";

    // A third ultrapeer hears of the two in the handshake, is asked in turn, and the leaf's hits
    // name them.
    FakeUltrapeer third({});
    // The third link is made after the two proxies are known, so its handshake already lists them.
    leaf.engine.connectTo(third.address());
    waitUntil([&] { return third.connection && third.connection->isEstablished(); });
    ASSERT_TRUE(third.connection && third.connection->isEstablished());
    // Listing LIME 21 version 2 is what lets the leaf send its push-proxy request to this
    // ultrapeer.
    third.connection->send(listing({{"LIME", 21, 2}}));
    // X-Push-Proxy in the leaf's CONNECT names both proxies.
    const QList<HostAddress> told = ParseTryHosts(third.connection->peerHeaders().header("X-Push-Proxy"));
    EXPECT_EQ(sortedTexts(told), sortedTexts(proxies));
    // The hit comes after the listing, so the leaf's request to the third ultrapeer has been sent
    // by then.
    const std::optional<QueryHitPayload> hit = third.hitFor(QStringLiteral("some song"));
    ASSERT_TRUE(hit && hit->results.size() == 1);
    // The hit says the file must be pushed and names the same two proxies.
    EXPECT_TRUE(hit->needsPush);
    EXPECT_EQ(sortedTexts(hit->pushProxies), sortedTexts(proxies));
    const auto request = std::find_if(third.received.begin(), third.received.end(), [](const Message& m) {
        return m.header.type == Vendor && PushProxyRequest::matches(m.payload);
    });
    ASSERT_NE(request, third.received.end());
    // Under the servent GUID, the request ties the leaf's link to the GUID that downloaders ask
    // by.
    EXPECT_EQ(request->header.guid, hit->serventGuid) << "the request is made under the leaf's servent GUID";

    // A downloader asks the first proxy by HTTP: the leaf is pushed and connects to it.
    QTcpServer downloader;
    ASSERT_TRUE(downloader.listen(QHostAddress::LocalHost, 0));
    // The downloader's HTTP request: whose file, which index and where to connect back.
    ProxiedPush push;
    push.serventGuid = hit->serventGuid;
    push.index = hit->results[0].index;
    push.node = local(downloader.serverPort());
    const quint16 proxyPort = up1.engine.listenPort();
    // 202 from up1 means it knows the leaf and passes the push on.
    EXPECT_EQ(answerTo(proxyPort, push.encode()), "HTTP/1.1 202 Accepted");
    waitUntil([&] { return downloader.hasPendingConnections(); });
    ASSERT_TRUE(downloader.hasPendingConnections());
    std::unique_ptr<QTcpSocket> pushed(downloader.nextPendingConnection());
    waitUntil([&] { return pushed->peek(200).contains("\n\n"); });
    // The leaf's connection carries a GIV with its GUID and the index asked for.
    const auto giv = GivLine::parse(pushed->readAll().split('\n').front().trimmed());
    ASSERT_TRUE(giv);
    EXPECT_EQ(giv->serventGuid, hit->serventGuid);
    EXPECT_EQ(giv->index, push.index);

    // Same request, an unknown GUID: up1 has no such leaf.
    ProxiedPush stranger = push;
    stranger.serventGuid = NewGuid();
    EXPECT_EQ(answerTo(proxyPort, stranger.encode()), "HTTP/1.1 410 Gone") << "no such leaf";
    // A ServerId that does not decode is a bad request.
    EXPECT_EQ(answerTo(proxyPort, "GET /gnutella/push-proxy?ServerId=XYZ HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 400 Bad Request");
    // A head of over 9000 bytes gets no answer at all, so answerTo returns an empty status line.
    EXPECT_EQ(answerTo(proxyPort,
                       "GET /gnutella/push-proxy?ServerId=" + QByteArray(9000, 'A') + " HTTP/1.1\r\n\r\n"),
              "")
        << "a head beyond the limit is not answered";

    // Once the leaf has gone, its GUID is gone too.
    leaf.engine.disconnectNetwork();
    // up1 loses the link, which must also drop the leaf's GUID.
    waitUntil([&] { return up1.engine.nodeCount() == 0; });
    // The request that was accepted earlier now gets 410.
    EXPECT_EQ(answerTo(proxyPort, push.encode()), "HTTP/1.1 410 Gone");
}

// The push-proxy request versions a peer sent, in order.
QList<uint16_t> proxyRequestVersions(const QList<Message>& received)
{
    // Goes through received messages in order and keeps the version of each push-proxy request.
    QList<uint16_t> versions;
    for (const Message& m : received)
        if (m.header.type == Vendor && PushProxyRequest::matches(m.payload))
            versions << PushProxyRequest::versionOf(m.payload);
    return versions;
}

// The leaf waits for Messages Supported, asks once in the highest version of LIME 21 it
// understands that is listed, and reads an acknowledgement of either version.
TEST(NetworkEngine, AFirewalledLeafAsksOnceInTheVersionItsUltrapeerListsAndReadsItsAnswer)
{
    using Kinds = QList<VendorMessage::Kind>;
    const QByteArray ack = QByteArray("LIME") + QByteArray::fromHex("1600");
    struct Case {
        const char* what;
        // Kinds the ultrapeer lists; nullopt means it lists none.
        std::optional<Kinds> listed; // nothing: the ultrapeer sends no Messages Supported
        QList<uint16_t> asked;
        QByteArray answer; // the acknowledgement, when asked: port 6346, address 198.51.100.1
    };
    // Versions 1 and 2 are asked for; only version 3, or no LIME 21, or no listing at all means no
    // request.
    const Case cases[] = {
        {"version 1 only, answered with the port alone",
         Kinds{{"BEAR", 7, 1}, {"LIME", 21, 1}, {"LIME", 22, 1}},
         {1},
         ack + QByteArray::fromHex("0100ca18")},
        {"both versions, answered with the address then the port",
         Kinds{{"LIME", 21, 1}, {"LIME", 21, 2}},
         {2},
         ack + QByteArray::fromHex("0200c6336401ca18")},
        {"only a later version", Kinds{{"LIME", 21, 3}}, {}, {}},
        {"no push-proxy request", Kinds{{"BEAR", 7, 1}}, {}, {}},
        {"no Messages Supported", std::nullopt, {}, {}},
    };
    // Each case gets a fresh leaf and ultrapeer so no earlier request counts.
    for (const Case& c : cases) {
        Node leaf(false, {"Some - Song.mp3"}); // not listening: firewalled
        FakeUltrapeer up({});
        leaf.engine.connectTo(up.address());
        waitUntil([&] { return up.connection && up.connection->isEstablished(); });
        ASSERT_TRUE(up.connection && up.connection->isEstablished()) << c.what;
        // A hit comes after everything the leaf sent before it.
        ASSERT_TRUE(up.hitFor(QStringLiteral("some song"))) << c.what;
        // Checked before the listing is sent: the leaf must not ask before it knows what the
        // ultrapeer lists.
        EXPECT_TRUE(proxyRequestVersions(up.received).isEmpty()) << c.what << ": not asked before the list";
        // The listing is sent twice, yet each case expects at most one request.
        if (c.listed)
            for (int i = 0; i < 2; ++i) // some ultrapeers list again
                up.connection->send(listing(*c.listed));
        // The hit after the listing is also a point by which the request has been sent; no proxy
        // is known yet, as no answer has been given.
        const std::optional<QueryHitPayload> unproxied = up.hitFor(QStringLiteral("some song"));
        ASSERT_TRUE(unproxied) << c.what;
        // The whole list of versions asked, so both the version and the single request are
        // checked.
        EXPECT_EQ(proxyRequestVersions(up.received), c.asked) << c.what;
        EXPECT_TRUE(unproxied->pushProxies.empty()) << c.what;
        // Cases with no request have no answer to give.
        if (c.asked.isEmpty())
            continue;

        const auto request = std::find_if(up.received.begin(), up.received.end(), [](const Message& m) {
            return m.header.type == Vendor && PushProxyRequest::matches(m.payload);
        });
        // The answer goes back under the request's GUID, which is how the leaf matches it.
        up.connection->send(Message{{request->header.guid, Vendor, 1, 0, 0}, c.answer});
        // Waits for the leaf to take the acknowledgement.
        waitUntil([&] { return !leaf.engine.pushProxies().isEmpty(); });
        // The leaf keeps the address it reached the ultrapeer at, and the port.
        EXPECT_EQ(leaf.engine.pushProxies(), QList<HostAddress>{local(6346)}) << c.what;
        // Its hits name where the world sees it and a port, with the push flag and the proxy.
        const std::optional<QueryHitPayload> hit = up.hitFor(QStringLiteral("some song"));
        ASSERT_TRUE(hit) << c.what;
        // The hit names the link's own loopback address, not an empty one.
        EXPECT_EQ(hit->ip, local(0).ip) << "never 0.0.0.0";
        // A port is named even though the leaf does not listen.
        EXPECT_NE(hit->port, 0);
        EXPECT_TRUE(hit->needsPush);
        EXPECT_EQ(hit->pushProxies, std::vector<HostAddress>{local(6346)}) << c.what;
    }
}

// Hits carry the SHA-1 in GGEP H when the query says it reads GGEP H, and as plain urn:sha1: text
// otherwise.
TEST(NetworkEngine, HitsCarryTheSha1OnceToQueriesThatReadGgepH)
{
    Node leaf(false, {"Some - Song.mp3"});
    FakeUltrapeer up({});
    leaf.engine.connectTo(up.address());
    waitUntil([&] { return up.connection && up.connection->isEstablished(); });
    ASSERT_TRUE(up.connection && up.connection->isEstablished());
    // Keyed by query GUID so each hit is matched to the query that caused it.
    QHash<QByteArray, QByteArray> hits; // query GUID → hit payload
    QObject::connect(up.connection.get(), &Connection::messageReceived, [&](const Message& m) {
        if (m.header.type == QueryHit)
            hits.insert(m.header.guid, m.payload);
    });
    // Two queries: one with the GGEP H flag, one with only the flags bit.
    for (const uint16_t flags : {uint16_t(QueryUsesFlags | QueryGgepH), uint16_t(QueryUsesFlags)}) {
        QueryPayload query;
        query.flags = flags;
        query.text = QStringLiteral("some song");
        const QByteArray guid = NewGuid();
        up.connection->send(Message{{guid, Query, 1, 1, 0}, query.encode()});
        waitUntil([&] { return hits.contains(guid); });
        ASSERT_TRUE(hits.contains(guid)) << flags;
        const auto hit = QueryHitPayload::decode(hits[guid]);
        ASSERT_TRUE(hit && hit->results.size() == 1);
        // Decoding gives the URN either way.
        EXPECT_TRUE(hit->results[0].sha1Urn.startsWith("urn:sha1:")) << flags;
        // The plain text is in the raw payload only for the query without the GGEP H flag.
        EXPECT_EQ(hits[guid].contains("urn:sha1:"), !(flags & QueryGgepH)) << flags;
    }
}

// An ultrapeer answers push-proxy requests of versions 1, 2 and 3 with the same version 2
// acknowledgement, passes requests on as pushes, and stops after a cancel.
TEST(NetworkEngine, AnUltrapeerAnswersAnyRequestWithTheSixByteVersion2AndHonoursACancel)
{
    Node up(true, {});
    auto* socket = new QTcpSocket;
    socket->connectToHost(QHostAddress::LocalHost, up.engine.listenPort());
    Connection leaf(socket, Connection::Role::Initiator, {});
    // Only Vendor messages that decode as an acknowledgement are kept; pushes and pongs are
    // counted.
    QList<Message> acks;
    int pushes = 0;
    int pongs = 0;
    QObject::connect(&leaf, &Connection::messageReceived, [&](const Message& m) {
        if (m.header.type == Vendor && PushProxyAcknowledgement::decode(m.payload))
            acks << m;
        pushes += m.header.type == Push;
        pongs += m.header.type == Pong;
    });
    waitUntil([&] { return leaf.isEstablished(); });
    ASSERT_TRUE(leaf.isEstablished());
    const quint16 port = up.engine.listenPort();
    // The expected payload ends with the port low byte first: port 6346 would end with 0xCA then
    // 0x18.
    const QByteArray expected = QByteArray("LIME") + QByteArray::fromHex("16000200 7f000001") +
                                QByteArray(1, char(port & 0xFF)) + QByteArray(1, char(port >> 8));
    // The leaf's GUID is the one its requests go under, so the proxy files the leaf under it.
    const QByteArray leafGuid = NewGuid();
    // Even version 3, or version 1, gets back version 2.
    for (const uint16_t version : {uint16_t(1), uint16_t(2), uint16_t(3)}) {
        acks.clear();
        leaf.send(Message{{leafGuid, Vendor, 1, 0, 0}, PushProxyRequest::encode(version)});
        waitUntil([&] { return !acks.isEmpty(); });
        // One acknowledgement per request.
        ASSERT_EQ(acks.size(), 1) << version;
        EXPECT_EQ(acks[0].header.guid, leafGuid);
        EXPECT_EQ(acks[0].payload, expected)
            << "asked in version " << version << ": version 2, 127.0.0.1 then the port, little-endian";
    }

    // A downloader's request reaches the leaf as a push, until the leaf cancels.
    ProxiedPush request;
    request.serventGuid = leafGuid;
    request.index = 1;
    request.node = local(7000);
    // The downloader's request is accepted for the GUID the leaf asked under.
    EXPECT_EQ(answerTo(port, request.encode()), "HTTP/1.1 202 Accepted");
    // The accepted request reaches the leaf as one Push message.
    waitUntil([&] { return pushes == 1; });
    EXPECT_EQ(pushes, 1);
    // The cancel, then a ping on the same link.
    leaf.send(Message{{NewGuid(), Vendor, 1, 0, 0}, PushProxyCancel::encode()});
    leaf.send(Message{{NewGuid(), Ping, 1, 0, 0}, {}});
    // The pong to the later ping marks the point by which the cancel has been read.
    waitUntil([&] { return pongs == 1; });
    ASSERT_EQ(pongs, 1) << "the ping after the cancel is answered";
    // After the cancel the same request gets 410 and no more pushes reach the leaf.
    EXPECT_EQ(answerTo(port, request.encode()), "HTTP/1.1 410 Gone") << "the ultrapeer is its proxy no more";
    EXPECT_EQ(pushes, 1);
}

// With two requests a window from one address and three in all, each request from an address
// counts, including one that is malformed.
TEST(PushProxyServer, RequestsAreCountedPerAddressAndInAll)
{
    // Two per address, three in all, per window of 60000 ms.
    PushProxyServer server(PushProxyServer::Limits{2, 3, 60000});
    // A Connection on a socket that never connects, only as the link the leaf is filed under.
    Connection leaf(new QTcpSocket, Connection::Role::Acceptor, {});
    const QByteArray guid = NewGuid();
    // adopt files the link under the GUID that the requests name.
    server.adopt(guid, &leaf);
    ProxiedPush push;
    push.serventGuid = guid;
    push.node = local(7000);
    HandshakeBlock head;
    QByteArray rest;
    // Parses the encoded request into a header block as an incoming HTTP head would be.
    HandshakeReader reader(HandshakeReader::Limits{8192, 100, 8192});
    ASSERT_EQ(reader.feed(push.encode(), head, rest), HandshakeReader::Result::Complete);
    const uint32_t first = 0x01020304;
    const uint32_t second = 0x05060708;
    // A first request from one address is accepted and addressed to that leaf.
    const auto answer = server.answer(head, first);
    EXPECT_EQ(answer.status, 202);
    EXPECT_EQ(answer.leaf, &leaf);
    // The push goes to whoever asked, even if the request named another address.
    EXPECT_EQ(answer.push.ip, first) << "the leaf connects to whoever asked";
    EXPECT_EQ(answer.push.port, 7000);
    // A request that is not a push-proxy request from the same address.
    EXPECT_EQ(server.answer(HandshakeBlock{"GET / HTTP/1.1", {}}, first).status, 400);
    // Fits the counts only if the 400 took the first address's second place: this third request
    // from it is turned away.
    EXPECT_EQ(server.answer(head, first).status, 503) << "two a window from one address";
    // A new address is accepted; with this the three accepted-or-malformed requests fill the
    // window in all.
    EXPECT_EQ(server.answer(head, second).status, 202);
    // A third address finds the total already at three, as the 503 for the first address counted
    // for nothing.
    EXPECT_EQ(server.answer(head, 0x090A0B0C).status, 503) << "three a window in all";

    // forget drops the leaf, so leafCount reaches 0.
    server.forget(&leaf);
    EXPECT_EQ(server.leafCount(), 0);
}

// An X-Node port below 1024 is refused with 400; 1024 and above are accepted.
TEST(PushProxyServer, NoPushGoesToAPortBelow1024)
{
    // Limits of ten each are well above the four requests, so rate limits play no part.
    PushProxyServer server(PushProxyServer::Limits{10, 10, 60000});
    Connection leaf(new QTcpSocket, Connection::Role::Acceptor, {});
    const QByteArray guid = NewGuid();
    server.adopt(guid, &leaf);
    // 22, 80 and 1023 are below the line; 1024 is the first allowed.
    for (const quint16 port : {quint16(22), quint16(80), quint16(1023), quint16(1024)}) {
        ProxiedPush push;
        push.serventGuid = guid;
        push.node = local(port);
        HandshakeBlock head;
        QByteArray rest;
        HandshakeReader reader(HandshakeReader::Limits{8192, 100, 8192});
        ASSERT_EQ(reader.feed(push.encode(), head, rest), HandshakeReader::Result::Complete);
        // The port named is checked, not the address that asked.
        EXPECT_EQ(server.answer(head, 0x01020304).status, port < 1024 ? 400 : 202) << "X-Node port " << port;
    }
}

// A push proxy on 127.0.0.1 that answers every request with one status and keeps the requests.
struct ScriptedProxy {
    // Listens on loopback with a port the system picks.
    QTcpServer server;
    QList<QByteArray> requests;

    // Every readyRead records what was read, replies with the given status and closes; each
    // request is taken to arrive in one read.
    explicit ScriptedProxy(int status)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this, status] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, status] {
                requests << socket->readAll();
                socket->write("HTTP/1.1 " + QByteArray::number(status) +
                              " Said\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
            });
        });
    }
    // The address a hit can name as a proxy.
    HostAddress address() const { return local(server.serverPort()); }
};

// With no ultrapeer link left, a push goes to the hit's proxies one by one by HTTP, listening
// first on the address that faces them so the request can name a port.
TEST(NetworkEngine, APushWithoutAWayBackGoesToTheHitsProxiesInTurn)
{
    // How the way back goes: the ultrapeer that brought the hit leaves, or the node closes the
    // link and pushes in the same turn, before the peer list has let the link go.
    const std::pair<const char*, std::function<void(Node&, std::unique_ptr<FakeUltrapeer>&)>> ways[] = {
        {"the ultrapeer leaves",
         [](Node& downloader, std::unique_ptr<FakeUltrapeer>& up) {
             // Destroying the fake ultrapeer closes its side; the downloader's count then drops to
             // 0.
             up.reset();
             waitUntil([&] { return downloader.engine.nodeCount() == 0; });
         }},
        {"the link closes in this turn",
         [](Node& downloader, std::unique_ptr<FakeUltrapeer>&) {
             // Closes each of the downloader's links directly; the push below is sent before the
             // event loop runs again.
             for (Connection* link : downloader.engine.findChildren<Connection*>())
                 link->close();
         }},
    };
    // Each way runs with fresh nodes and proxies.
    for (const auto& [way, goes] : ways) {
        SCOPED_TRACE(way);
        Node downloader(false, {});
        auto up = std::make_unique<FakeUltrapeer>(QList<HostAddress>{});
        downloader.engine.connectTo(up->address());
        waitUntil([&] {
            return up->connection && up->connection->isEstablished() && downloader.engine.nodeCount() == 1;
        });
        ASSERT_TRUE(up->connection && up->connection->isEstablished());

        // One proxy that answers 410 and one that answers 202.
        ScriptedProxy gone(410);
        ScriptedProxy taking(202);
        QueryHitPayload hit;
        hit.results = {{5, 10, QStringLiteral("Far - Away.mp3"), {}}};
        hit.vendor = "TVRN";
        hit.needsPush = true;
        hit.serventGuid = NewGuid();
        // The listener is closed at the end of the block, leaving a port nothing listens on.
        quint16 closedPort = 0;
        {
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
            closedPort = closed.serverPort();
        }
        // A proxy that cannot be reached, one that no longer has the leaf, one that takes the request.
        hit.pushProxies = {local(closedPort), gone.address(), taking.address()};
        // The query GUID lets the downloader take the hit as an answer to its own query.
        const QByteArray guid = downloader.engine.query(QStringLiteral("far away"));
        up->connection->send(Message{{guid, QueryHit, 2, 1, 0}, hit.encode()});
        waitUntil([&] { return downloader.hits.size() == 1; });
        ASSERT_EQ(downloader.hits.size(), 1);

        goes(downloader, up);
        // No link left in either way before the push.
        ASSERT_EQ(downloader.engine.nodeCount(), 0);
        // Not listening until the push makes it do so.
        EXPECT_EQ(downloader.engine.listenPort(), 0);
        // sendPush returns true once it has proxies to try from the hit.
        ASSERT_TRUE(downloader.engine.sendPush(hit.serventGuid, 5));
        // Counts one push that was carried: the one that reached the 202 proxy.
        waitUntil([&] { return downloader.engine.proxiedPushes() == 1; });
        EXPECT_EQ(downloader.engine.proxiedPushes(), 1u);
        // The 410 proxy got one request, so the next proxy was tried after it, and the closed one
        // did not stop the turn.
        ASSERT_EQ(gone.requests.size(), 1) << "a proxy without the leaf is passed over";
        ASSERT_EQ(taking.requests.size(), 1);
        // Parses the 202 proxy's request as an HTTP head and then as a push request.
        HttpHeadReader reader;
        HttpHead head;
        QByteArray rest;
        ASSERT_EQ(reader.feed(taking.requests.front(), head, rest), HttpHeadReader::Result::Complete);
        const auto request = ProxiedPush::parse(head);
        ASSERT_TRUE(request) << taking.requests.front().constData();
        EXPECT_EQ(request->serventGuid, hit.serventGuid);
        EXPECT_EQ(request->index, 5u);
        // The downloader is now listening.
        ASSERT_NE(downloader.engine.listenPort(), 0) << "listening on the address that faces the proxy";
        // X-Node carries that listen port, for the leaf to connect back to.
        EXPECT_EQ(request->node.port, downloader.engine.listenPort());

        // Without hits naming proxies, nothing can carry a push.
        EXPECT_FALSE(downloader.engine.sendPush(NewGuid(), 1));
    }
}

// Files named with bytes that are not UTF-8 are shared as their own files: each opens, and is
// hashed, as itself, though peers are told its name with U+FFFD, as the file named so is.
TEST(SharedIndex, NamesThatAreNotUtf8AreSharedAsTheirOwnFiles)
{
    // Names are raw bytes written to the disk as they stand.
    TestFolder folder;
    // Four byte sequences, each written as a file name and as the file's content.
    const QByteArray names[] = {"c-\xC0\x80.mp3", "c-\xF0\x9F.mp3", "c-\xFF.mp3", "c-\xEF\xBF\xBD.mp3"};
    // Builds each path as bytes, with the folder in the system's encoding and the name appended
    // unchanged.
    const auto pathOf = [&](const QByteArray& name) { return QFile::encodeName(folder.path()) + '/' + name; };
    for (const QByteArray& name : names) {
        // Opened with open() so the bytes of the name reach the file system as they are.
        const int fd = ::open(pathOf(name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // The content is the name, so reading a file back shows which name it is.
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }
    SharedIndex shares;
    shares.scan(folder.path());
    // Every file is found, none lost or merged by name conversion.
    ASSERT_EQ(shares.files().size(), std::size(names));
    QSet<QByteArray> urns;
    // Each file is opened through its own path, read, and checked against its own name bytes.
    for (const SharedIndex::File& file : shares.files()) {
        QFile opened;
        ASSERT_TRUE(file.open(opened)) << file.path.constData();
        const QByteArray content = opened.readAll();
        // The path built from the content must be the file's own path.
        EXPECT_EQ(pathOf(content), file.path) << "each file opens as itself";
        // The name given to peers is the content read as UTF-8.
        EXPECT_EQ(file.name, QString::fromUtf8(content));
        urns << file.sha1Urn;
    }
    // Four different contents give four different URNs, so no file was hashed as another.
    EXPECT_EQ(urns.size(), qsizetype(std::size(names)));
    // QTemporaryDir would read the names as others and leave the files.
    for (const QByteArray& name : names)
        ::unlink(pathOf(name).constData());
}

// A plain scan shares top-level files only; a scan with the third argument true also takes audio
// files from subfolders, skipping hidden folders and a link back up the tree.
TEST(SharedIndex, SubfoldersShareTheirSongsOnlyWhenAskedAndEachFolderOnce)
{
    TestFolder folder;
    // A song and a text file at the top level, both expected from a plain scan.
    folder.write(QStringLiteral("Top - Song.mp3"), "top");
    folder.write(QStringLiteral("notes.txt"), "notes");
    // A song and a picture in a nested folder; only the song is expected from the deeper scan.
    folder.write(QStringLiteral("Band/Album/01 - Low Tide.mp3"), "low tide");
    folder.write(QStringLiteral("Band/Album/cover.jpg"), "cover");
    // A song in a hidden folder, expected in neither list.
    folder.write(QStringLiteral(".hidden/Secret - Song.mp3"), "secret");
    // A link back up the tree leads nowhere new.
    ASSERT_TRUE(QFile::link(folder.path(), folder.file(QStringLiteral("Band/Album/loop"))));
    // Names sorted so the lists compare whatever order files are read in.
    const auto names = [](const SharedIndex& shares) {
        QStringList found;
        for (const SharedIndex::File& file : shares.files())
            found << file.name;
        found.sort();
        return found;
    };
    SharedIndex shares;
    // Without the flag: only the two top-level files, the text one included.
    shares.scan(folder.path());
    EXPECT_EQ(names(shares), (QStringList{"Top - Song.mp3", "notes.txt"}));
    // With the flag: the nested song joins, the picture and the hidden song do not, and the loop
    // adds no repeat.
    shares.scan(folder.path(), nullptr, true);
    EXPECT_EQ(names(shares), (QStringList{"01 - Low Tide.mp3", "Top - Song.mp3", "notes.txt"}));
    // The nested song can be searched for.
    EXPECT_EQ(shares.match(QStringLiteral("low tide"), {}, 10).size(), 1u);
}

// A file that lands in the folder while it is shared must not take an index a hit already
// gave to another file.
TEST(SharedIndex, IndexesStayWithTheirFilesOverRescansAndAClear)
{
    // Only B and C at first, taking indexes 1 and 2.
    TestFolder folder;
    folder.write(QStringLiteral("B - Second.mp3"), "second");
    folder.write(QStringLiteral("C - Third.mp3"), "third");
    SharedIndex shares;
    shares.scan(folder.path());
    ASSERT_EQ(shares.byIndex(1)->name, QStringLiteral("B - Second.mp3"));
    ASSERT_EQ(shares.byIndex(2)->name, QStringLiteral("C - Third.mp3"));

    // A is added, which sorts before B, and C is removed before the rescan.
    folder.write(QStringLiteral("A - First.mp3"), "first");
    QFile::remove(folder.file(QStringLiteral("C - Third.mp3")));
    // The rescan keeps B at 1, frees C's 2 and gives A a new index.
    shares.scan(folder.path());
    EXPECT_EQ(shares.files().size(), 2u);
    EXPECT_EQ(shares.byIndex(1)->name, QStringLiteral("B - Second.mp3"));
    // C's index gives nothing rather than passing to A.
    EXPECT_EQ(shares.byIndex(2), nullptr) << "gone with its file";
    // A takes 3, the next index not used before.
    EXPECT_EQ(shares.byIndex(3)->name, QStringLiteral("A - First.mp3"));
    EXPECT_EQ(shares.match(QStringLiteral("first"), {}, 10).size(), 1u);

    // clear empties files and search.
    shares.clear();
    EXPECT_TRUE(shares.files().empty());
    EXPECT_TRUE(shares.match(QStringLiteral("first"), {}, 10).empty());
    // Nothing is found by index after a clear.
    EXPECT_EQ(shares.byIndex(1), nullptr);
    shares.scan(folder.path());
    // After clear and a rescan, A keeps 3: indexes given before a clear are not given again.
    EXPECT_EQ(shares.byIndex(3)->name, QStringLiteral("A - First.mp3"));
}

} // namespace
