// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/addresspolicy.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/net/pushlimits.h"
#include "gnutella/protocol/connectback.h"
#include "gnutella/protocol/query.h"
#include "gnutella/transfer/httphead.h"
#include "hostilepeers.h"
#include "support/waituntil.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

// Peers that attack a node: each test keeps a well-behaved peer searching or downloading from
// the node while the attack runs, and checks that the attack's work stays bounded.

namespace {

using namespace gnutella;

HostAddress loopback(quint16 port)
{
    return HostAddress{(127u << 24) | 1u, port};
}

// A well-behaved leaf that searches the victim.
struct Prober {
    HostCache cache;
    NetworkEngine engine{cache};
    QList<QueryHitPayload> hits;

    explicit Prober(quint16 port)
    {
        QObject::connect(&engine, &NetworkEngine::hitReceived,
                         [this](const QByteArray&, const QueryHitPayload& hit) { hits << hit; });
        engine.connectTo(loopback(port));
    }
    // Searches for the victim's song and says whether it was found.
    bool finds()
    {
        hits.clear();
        waitUntil([&] { return engine.nodeCount() == 1; });
        engine.query(QStringLiteral("band song"));
        waitUntil([&] { return !hits.isEmpty(); }, 5000);
        return !hits.isEmpty();
    }
};

TEST(HostilePeers, ALeafFloodingRouteTableUpdatesIsDropped)
{
    // The largest table a leaf may announce, all of it present: every patch inflates to the
    // whole table.
    QueryRouteTable largest(QueryRouteTable::MaxSize);
    for (int i = 0; i < 5000; ++i)
        largest.addKeywords(QStringLiteral("word%1").arg(i));
    const QList<Message> table = largest.messages();
    struct Case {
        const char* what;
        bool resets; // each update starts with a RESET, or is PATCH messages only
    };
    for (const Case& c : {Case{"resets and patches", true}, Case{"patches only", false}}) {
        Victim victim;
        Prober probe(victim.engine.listenPort());
        Attacker attacker(victim.engine.listenPort());
        ASSERT_TRUE(attacker.connection->isEstablished()) << c.what;
        ASSERT_TRUE(probe.finds()) << c.what;
        int sent = 0;
        for (; sent < 200 && !attacker.dropped; ++sent) {
            for (int m = sent == 0 || c.resets ? 0 : 1; m < table.size(); ++m)
                attacker.connection->send(table[m]);
            waitUntil([] { return false; }, 5);
        }
        waitUntil([&] { return attacker.dropped; }, 5000);
        EXPECT_TRUE(attacker.dropped) << c.what;
        EXPECT_LT(sent, 20) << c.what << ": dropped after a few updates";
        EXPECT_TRUE(probe.finds()) << c.what << ": the other leaf is served as before";
    }
}

// A victim leaf whose one ultrapeer is the attacker: it learns the victim's servent GUID from a
// hit, and then sends the victim what pushes it likes.
struct PushingUltrapeer {
    Victim victim{false};
    QTcpServer ultrapeer;
    Connection* attacker = nullptr;
    QList<Message> received;
    QByteArray guid;

    PushingUltrapeer()
    {
        ultrapeer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&ultrapeer, &QTcpServer::newConnection, [this] {
            Connection::Settings up;
            up.ultrapeer = true;
            attacker =
                new Connection(ultrapeer.nextPendingConnection(), Connection::Role::Acceptor, up, &ultrapeer);
            QObject::connect(attacker, &Connection::messageReceived,
                             [this](const Message& m) { received << m; });
        });
        victim.engine.connectTo(loopback(ultrapeer.serverPort()));
        waitUntil([&] { return victim.engine.nodeCount() == 1 && attacker && attacker->isEstablished(); });
        if (!answersSearch())
            return;
        for (const Message& m : received)
            if (m.header.type == QueryHit)
                guid = m.payload.right(16);
    }
    bool ready() const { return guid.size() == 16; }
    // Whether a search still reaches the victim and is answered.
    bool answersSearch() { return SearchAnswered(attacker, received); }
    // Asks the victim to connect to port on 127.0.0.1.
    void push(quint16 port)
    {
        PushPayload push;
        push.serventGuid = guid;
        push.index = 1;
        push.ip = (127u << 24) | 1u;
        push.port = port;
        attacker->send(Message{{NewGuid(), Push, 1, 0, 0}, push.encode()});
    }
};

TEST(HostilePeers, PushesAreAnsweredAFewTimesAMinute)
{
    // Each push asks the victim to connect to another of many listening ports.
    PushingUltrapeer flood;
    ASSERT_TRUE(flood.ready()) << "the probe search was answered";
    std::vector<std::unique_ptr<QTcpServer>> targets;
    int connections = 0;
    for (int i = 0; i < 40; ++i) {
        targets.push_back(std::make_unique<QTcpServer>());
        ASSERT_TRUE(targets.back()->listen(QHostAddress::LocalHost, 0));
        QObject::connect(targets.back().get(), &QTcpServer::newConnection, [&, server = targets.back().get()] {
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
    }
    for (int round = 0; round < 3; ++round)
        for (const auto& target : targets)
            flood.push(target->serverPort());
    waitUntil([] { return false; }, 2000);
    EXPECT_GE(connections, 1) << "a push is still answered";
    EXPECT_LE(connections, 4) << "a few a minute from one requester";
    EXPECT_TRUE(flood.answersSearch());
}

TEST(HostilePeers, ARequesterThatAsksOnEveryPushedConnectionHoldsAFewAtOnce)
{
    // A push whose connection carries bytes of a file counts against none of the limits of a
    // minute, so that an album comes by push without meeting them; a requester that takes a file
    // on each connection and keeps them all open still gets only a few at once, and more once it
    // has let them go.
    PushingUltrapeer flood;
    ASSERT_TRUE(flood.ready()) << "the probe search was answered";
    // Enough upload slots for every connection to be served.
    flood.victim.engine.settings.uploadSlotsPerAddress = flood.victim.engine.settings.uploadSlots;
    QTcpServer target;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost, 0));
    std::vector<QTcpSocket*> held;
    QObject::connect(&target, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = target.nextPendingConnection()) {
            held.push_back(socket);
            socket->write("GET /get/1/Band%20-%20Song.mp3 HTTP/1.1\r\nRange: bytes=0-99\r\n\r\n");
        }
    });
    for (int i = 0; i < 100; ++i) {
        flood.push(target.serverPort());
        waitUntil([] { return false; }, 20);
    }
    waitUntil([] { return false; }, 500);
    EXPECT_GE(held.size(), 1u) << "a push is still answered";
    EXPECT_LE(held.size(), 4u) << "a few connections at once for one requester";

    for (QTcpSocket* socket : held)
        socket->abort();
    const size_t before = held.size();
    waitUntil([] { return false; }, 500);
    flood.push(target.serverPort());
    waitUntil([&] { return held.size() > before; }, 3000);
    EXPECT_GT(held.size(), before) << "a requester that let its connections go is answered again";
    EXPECT_TRUE(flood.answersSearch());
}

TEST(HostilePeers, PushedConnectionsThatTakeNoBytesOfAFileMeetTheMinutesCaps)
{
    // A requester naming its own address with many ports, asking on each pushed connection for
    // something that brings no bytes of a file, and letting the connection go at the answer:
    // each push is one of the few its address gets a minute. Taking a byte of the file each time
    // brings a few more, never a connection back for every push.
    const QByteArray file = "/get/1/Band%20-%20Song.mp3";
    struct Case {
        const char* what;
        QByteArray request;
        int uploadSlots;
        int most; // connections back
    };
    const int caps = PushLimits::MostPerRequester;
    for (const Case& c :
         {Case{"HEAD", "HEAD " + file + " HTTP/1.1\r\n\r\n", 4, caps},
          Case{"a range past the end", "GET " + file + " HTTP/1.1\r\nRange: bytes=9999999-\r\n\r\n", 4, caps},
          Case{"no free upload slot", "GET " + file + " HTTP/1.1\r\n\r\n", 0, caps},
          Case{"one byte", "GET " + file + " HTTP/1.1\r\nRange: bytes=0-0\r\n\r\n", 4,
               caps + PushLimits::MostServedPerRequester}}) {
        PushingUltrapeer flood;
        flood.victim.engine.settings.limitLoopbackAddresses = true;
        flood.victim.engine.settings.uploadSlots = c.uploadSlots;
        ASSERT_TRUE(flood.ready()) << c.what;
        std::vector<std::unique_ptr<QTcpServer>> targets;
        int connections = 0;
        for (int i = 0; i < 40; ++i) {
            QTcpServer* target = targets.emplace_back(std::make_unique<QTcpServer>()).get();
            ASSERT_TRUE(target->listen(QHostAddress::LocalHost, 0)) << c.what;
            QObject::connect(target, &QTcpServer::newConnection, [&, target] {
                while (QTcpSocket* socket = target->nextPendingConnection()) {
                    ++connections;
                    socket->write(c.request);
                    // Gone once the answer's head is in, after the GIV line before it.
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                        const QByteArray got = socket->peek(4096);
                        const qsizetype answer = got.indexOf("HTTP/1.1 ");
                        if (answer >= 0 && got.indexOf("\r\n\r\n", answer) > 0)
                            socket->abort();
                    });
                }
            });
        }
        for (int i = 0; i < 300; ++i) {
            flood.push(targets[i % targets.size()]->serverPort());
            waitUntil([] { return false; }, 10);
        }
        waitUntil([] { return false; }, 500);
        EXPECT_GE(connections, 1) << c.what << ": a push is still answered";
        EXPECT_LE(connections, c.most) << c.what;
        EXPECT_TRUE(flood.answersSearch()) << c.what;
    }
}

TEST(HostilePeers, ConnectionsThatSayNothingAreCappedAndGoodPeersStillGetIn)
{
    Victim victim;
    victim.engine.settings.mostPendingConnections = 20;
    // A hundred connections that never say a word, opened as fast as the victim takes them.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 100; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, victim.engine.listenPort());
    }
    int most = 0;
    // The victim's connections still waiting for their first bytes: every socket of its own not
    // yet a peer's, nor the plain socket inside a TLS one (those it dropped are closed at once and
    // freed later).
    const auto count = [&] {
        const auto sockets = victim.engine.findChildren<QTcpSocket*>();
        most = std::max(most, int(std::count_if(sockets.begin(), sockets.end(), [](const QTcpSocket* s) {
                            return s->state() == QAbstractSocket::ConnectedState &&
                                   !qobject_cast<const Connection*>(s->parent()) &&
                                   !qobject_cast<const QTcpSocket*>(s->parent());
                        })));
    };
    waitUntil([&] { count(); return false; }, 1000);
    // A good peer joins meanwhile: at the cap, connections silent for a second make room, long
    // before their ten seconds to speak are up.
    Prober probe(victim.engine.listenPort());
    waitUntil([&] { count(); return probe.engine.nodeCount() == 1; }, 15000);
    EXPECT_EQ(probe.engine.nodeCount(), 1);
    EXPECT_TRUE(probe.finds());
    EXPECT_GT(most, 0) << "the silent connections were taken in";
    EXPECT_LE(most, 20) << "no more connections waiting to speak than the cap";
}

TEST(HostilePeers, HalfFinishedHandshakesDoNotLockOutOtherAddresses)
{
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QStringLiteral("127.0.0.%1").arg(10 + i);
    struct Case {
        const char* what;
        QStringList from;
        int each;
    };
    for (const Case& c : {Case{"one address, past the cap on waiting connections", {"127.0.0.1"}, 70},
                          Case{"many addresses, each within its own cap", many, 4}}) {
        Victim victim;
        victim.engine.settings.limitLoopbackAddresses = true;
        StalledConnections attack(victim.engine.listenPort(), c.from, c.each, "GNUTELLA CONNECT/0.6\r\n");
        waitUntil([&] { return attack.underWay(); });
        ASSERT_TRUE(attack.underWay()) << c.what;
        // A good leaf whose try is closed tries again, as real ones do; a lock-out turns every
        // try away.
        std::unique_ptr<Attacker> good;
        for (int attempt = 0; attempt < 3 && !(good && good->connection->isEstablished()); ++attempt)
            good = std::make_unique<Attacker>(victim.engine.listenPort(), "127.0.0.2");
        EXPECT_TRUE(good->connection->isEstablished()) << c.what;
        EXPECT_TRUE(good->finds()) << c.what;
    }
}

TEST(HostilePeers, OneAddressHoldsAFewPeerSlotsOfEachRole)
{
    for (const bool ultrapeers : {false, true}) {
        const char* role = ultrapeers ? "ultrapeers" : "leaves";
        Victim victim;
        victim.engine.settings.limitLoopbackAddresses = true;
        victim.engine.settings.maxLeaves = 6;
        victim.engine.settings.maxUltrapeers = 6;
        const quint16 port = victim.engine.listenPort();
        std::vector<std::unique_ptr<Attacker>> taking;
        int established = 0;
        for (int i = 0; i < 6; ++i)
            established += taking.emplace_back(std::make_unique<Attacker>(port, "127.0.0.1", ultrapeers))
                               ->connection->isEstablished();
        EXPECT_EQ(established, victim.engine.settings.peersPerAddress) << role;
        Attacker good(port, "127.0.0.2", ultrapeers);
        EXPECT_TRUE(good.connection->isEstablished()) << role;
        EXPECT_TRUE(good.finds()) << role;
    }
}

TEST(HostilePeers, AnAddressReconnectingInALoopIsTurnedAwayForAWhile)
{
    Victim victim;
    victim.engine.settings.limitLoopbackAddresses = true;
    int admitted = 0;
    for (int i = 0; i < 12; ++i) {
        {
            Attacker again(victim.engine.listenPort());
            admitted += again.connection->isEstablished();
        }
        waitUntil([&] { return victim.engine.nodeCount() == 0; });
    }
    EXPECT_GE(admitted, 1) << "a peer that comes back now and then is taken";
    EXPECT_LE(admitted, 6) << "a few times a minute";
    Attacker good(victim.engine.listenPort(), "127.0.0.2");
    EXPECT_TRUE(good.finds()) << "another address is taken meanwhile";
}

TEST(HostilePeers, ConnectBacksGoToHighPortsOnceForAWhile)
{
    Victim victim;
    const auto listener = [](const char* address, quint16 port, int& connections) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress(QString::fromLatin1(address)), port))
            return std::unique_ptr<QTcpServer>();
        QObject::connect(server.get(), &QTcpServer::newConnection, [&connections, s = server.get()] {
            while (QTcpSocket* socket = s->nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
        return server;
    };
    int toHigh = 0;
    int toLow = 0;
    int toOther = 0;
    const auto high = listener("127.0.0.1", 0, toHigh);
    const auto other = listener("127.0.0.2", 0, toOther);
    ASSERT_TRUE(high && other);
    // Listening below 1024 takes a privilege the test may lack; the low port is then left out.
    const auto low = listener("127.0.0.1", 1023, toLow);
    const auto askFor = [](Attacker& peer, quint16 port) {
        peer.connection->send(Message{{NewGuid(), Vendor, 1, 0, 0}, ConnectBackRequest{port}.encode()});
    };
    // A peer reconnecting in a loop, asking each time (first for the low port, where that can
    // be heard).
    for (int i = 0; i < 5; ++i) {
        Attacker peer(victim.engine.listenPort());
        ASSERT_TRUE(peer.connection->isEstablished());
        if (low)
            askFor(peer, 1023);
        askFor(peer, high->serverPort());
        waitUntil([&] { return toHigh > 0; }, 300);
    }
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(toLow, 0);
    EXPECT_EQ(toHigh, 1) << "one connect-back for the address";
    Attacker otherPeer(victim.engine.listenPort(), "127.0.0.2");
    askFor(otherPeer, other->serverPort());
    waitUntil([&] { return toOther > 0; }, 3000);
    EXPECT_EQ(toOther, 1) << "another address is answered meanwhile";
}

TEST(HostilePeers, FirstBytesThatBeginNothingWeSpeakAreClosedAtOnce)
{
    // Without TLS, a hello is among them.
    Victim victim(true, false);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool closedAtOnce;
    };
    const Case cases[] = {
        // A TLS ClientHello's record and handshake headers, as a servent trying TLS first sends.
        {"TLS hello", QByteArray::fromHex("160301020001000200fc03036a"), true},
        {"another protocol", "SSH-2.0-x\r\n", true},
        {"an HTTP method we do not serve", "POST / HTTP/1.1\r\n", true},
        {"a handshake's start", "GNUTELLA CONN", false},
        {"a request's start", "GET /uri-res", false},
        {"a GIV's start", "GIV 1:", false},
        {"a connect-back's first line", "\n", false},
    };
    for (const Case& c : cases) {
        // Outlives the socket, whose end still signals the close.
        bool closed = false;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, victim.engine.listenPort());
        ASSERT_TRUE(socket.waitForConnected(5000)) << c.what;
        socket.write(c.bytes);
        QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
        // Well within the time a connection has to say what it wants.
        waitUntil([&] { return closed; }, 1000);
        EXPECT_EQ(closed, c.closedAtOnce) << c.what;
    }
}

TEST(HostilePeers, GarbageAfterTheFirstBytesOfATlsRecordIsClosedAtOnce)
{
    Victim victim;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a record longer than TLS allows", QByteArray::fromHex("160301ffff") + QByteArray(64, 'x')},
        {"a hello of no length", QByteArray::fromHex("160301000401000000")},
        {"a handshake message only a server sends", QByteArray::fromHex("16030100040e000000")},
        {"text after the record's first bytes",
         QByteArray::fromHex("160303") + "GNUTELLA CONNECT/0.6\r\n\r\n"},
    };
    for (const Case& c : cases) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, victim.engine.listenPort());
        ASSERT_TRUE(socket.waitForConnected(5000)) << c.what;
        socket.write(c.bytes);
        // Well within the time a connection has to say what it wants.
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 1000);
        EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState) << c.what;
    }
    Attacker good(victim.engine.listenPort());
    EXPECT_TRUE(good.finds());
}

TEST(HostilePeers, StalledTlsHandshakesCountAgainstTheirAddress)
{
    Victim victim;
    victim.engine.settings.limitLoopbackAddresses = true;
    victim.engine.settings.firstBytesMilliseconds = 2000;
    // Hellos whose record never arrives whole, as many as one address may keep unfinished.
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    for (int i = 0; i < victim.engine.settings.pendingPerAddress; ++i) {
        QTcpSocket* socket = stalled.emplace_back(std::make_unique<QTcpSocket>()).get();
        socket->connectToHost(QHostAddress::LocalHost, victim.engine.listenPort());
        socket->write(QByteArray::fromHex("160301020001000200fc03036a"));
    }
    const auto connected = [&] {
        return std::count_if(stalled.begin(), stalled.end(),
                             [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
    };
    // Taken in, and into their TLS handshakes.
    waitUntil([] { return false; }, 500);
    ASSERT_EQ(connected(), victim.engine.settings.pendingPerAddress);

    QTcpSocket oneMore;
    oneMore.connectToHost(QHostAddress::LocalHost, victim.engine.listenPort());
    waitUntil([&] { return oneMore.state() == QAbstractSocket::UnconnectedState; }, 1000);
    EXPECT_EQ(oneMore.state(), QAbstractSocket::UnconnectedState)
        << "one more from the address is turned away";
    Attacker other(victim.engine.listenPort(), "127.0.0.2");
    EXPECT_TRUE(other.finds()) << "another address gets in meanwhile";
    // A handshake has the time any connection has to say what it wants, and no more.
    waitUntil([&] { return connected() == 0; }, 4000);
    EXPECT_EQ(connected(), 0);
}

TEST(AddressPolicy, WhereAStrangersWordMaySendUs)
{
    constexpr uint32_t onLoopback = (127u << 24) | 1u;
    constexpr uint32_t onHomeNetwork = (192u << 24) | (168u << 16) | (1u << 8) | 20u;
    constexpr uint32_t onInternet = (203u << 24) | (0u << 16) | (113u << 8) | 5u;
    struct Case {
        const char* host;
        uint32_t own;
        bool allowed;
    };
    for (const Case& c : {Case{"203.0.113.9:6346", onInternet, true}, Case{"203.0.113.9:6346", onLoopback, true},
                          Case{"203.0.113.9:80", onInternet, false}, Case{"203.0.113.9:1023", onInternet, false},
                          Case{"203.0.113.9:1024", onInternet, true}, Case{"127.0.0.1:6346", onLoopback, true},
                          Case{"127.0.0.1:22", onLoopback, false}, Case{"127.0.0.1:6346", onInternet, false},
                          Case{"127.0.0.1:6346", onHomeNetwork, false}, Case{"192.168.7.7:6346", onHomeNetwork, true},
                          Case{"192.168.7.7:6346", onInternet, false}, Case{"10.1.2.3:6346", onHomeNetwork, false},
                          Case{"172.20.0.1:6346", onInternet, false}, Case{"169.254.1.1:6346", onInternet, false},
                          Case{"100.64.0.1:6346", onInternet, false}, Case{"0.0.0.1:6346", onInternet, false},
                          Case{"224.0.0.251:6346", onInternet, false}, Case{"239.255.255.250:6346", onInternet, false},
                          Case{"255.255.255.255:6346", onInternet, false}, Case{"240.0.0.1:6346", onInternet, false}}) {
        const auto host = ParseHostAddress(c.host);
        ASSERT_TRUE(host) << c.host;
        EXPECT_EQ(MayConnectOnPeersWord(*host, c.own), c.allowed) << c.host << " from " << c.own;
    }
}

TEST(AddressPolicy, WhereADownloadMayConnect)
{
    // Loopback is every machine's own network; the other private ranges depend on the machine.
    for (const auto& [host, allowed] : {std::pair{"127.0.0.1:6346", true}, std::pair{"127.0.0.250:22", false},
                                        std::pair{"127.0.0.250:80", false}, std::pair{"203.0.113.9:6346", true},
                                        std::pair{"203.0.113.9:443", false}, std::pair{"0.0.0.1:6346", false},
                                        std::pair{"224.0.0.251:6346", false}, std::pair{"255.255.255.255:6346", false}}) {
        const auto address = ParseHostAddress(host);
        ASSERT_TRUE(address) << host;
        EXPECT_EQ(MayConnectToSource(*address), allowed) << host;
    }
}

TEST(AddressPolicy, WhichAddressesShareAPrivateRange)
{
    // Two hosts in one private range are likely on one network; loopback and public are no range.
    for (const auto& [a, b, same] :
         {std::tuple{"192.168.1.5", "192.168.1.7", true}, std::tuple{"192.168.1.5", "192.168.77.2", true},
          std::tuple{"10.0.0.1", "10.200.3.4", true}, std::tuple{"172.16.0.1", "172.31.255.1", true},
          std::tuple{"172.16.0.1", "172.32.0.1", false}, std::tuple{"100.64.0.12", "100.64.0.13", true},
          std::tuple{"100.64.0.12", "100.128.0.1", false}, std::tuple{"169.254.1.1", "169.254.9.9", true},
          std::tuple{"192.168.1.5", "10.0.0.1", false}, std::tuple{"127.0.0.1", "127.0.0.2", false},
          std::tuple{"203.0.113.5", "203.0.113.9", false}, std::tuple{"192.168.1.5", "0.0.0.0", false}})
        EXPECT_EQ(InSamePrivateRange(QHostAddress(QString::fromLatin1(a)).toIPv4Address(),
                                     QHostAddress(QString::fromLatin1(b)).toIPv4Address()),
                  same)
            << a << " and " << b;
}

} // namespace
