// SPDX-License-Identifier: GPL-3.0-or-later
#include "capturedhello.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/net/tlslinks.h"
#include "gnutella/protocol/pong.h"
#include "gnutella/protocol/query.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>

// Gnutella over TLS on the listening port, between nodes of our own and against peers that send
// a hello by hand.

namespace {

using namespace gnutella;

HostAddress local(quint16 port)
{
    return HostAddress{(127u << 24) | 1u, port};
}

// A node on 127.0.0.1 sharing one song; an ultrapeer listens.
struct TlsNode {
    // Members are built in declaration order, and the engine is built from the cache, so the cache
    // has to be declared before the engine.
    HostCache cache;
    TestFolder folder;
    NetworkEngine engine{cache};
    // Every hit the engine reports lands here. finds() empties it before each query, so only hits
    // for that query count.
    QList<QueryHitPayload> hits;

    explicit TlsNode(bool ultrapeer, bool tls = true)
    {
        // The file name holds both words of the query in finds(), so a node sharing it can answer
        // "band song".
        folder.write(QStringLiteral("Band - Song.mp3"), QByteArray(4096, 's'));
        engine.settings.ultrapeer = ultrapeer;
        engine.settings.tls = tls;
        engine.settings.sharedFolder = folder.path();
        // The shares are rescanned only after the folder is set, so the song is indexed before any
        // query reaches the node.
        engine.rescanShares();
        // Only an ultrapeer listens here, on a port the system picks. A leaf that needs a port
        // calls listen itself, as the connect-back and two-node tests do.
        if (ultrapeer)
            engine.listen(QHostAddress::LocalHost, 0);
        // The lambda holds this. The connection lasts as long as the engine, which is a member, so
        // it goes when the node does.
        QObject::connect(&engine, &NetworkEngine::hitReceived,
                         [this](const QByteArray&, const QueryHitPayload& hit) { hits << hit; });
    }
    // This has meaning only once the engine listens, since it takes listenPort().
    HostAddress address() const { return local(engine.listenPort()); }
    // Runs the query and waits up to 5000 ms. It returns false if no hit came back in that time.
    bool finds()
    {
        hits.clear();
        engine.query(QStringLiteral("band song"));
        waitUntil([&] { return !hits.isEmpty(); }, 5000);
        return !hits.isEmpty();
    }
    // Whether a link of this node runs over TLS.
    bool linkEncrypted() const
    {
        // This finds link sockets only if they are QObject children of the engine. A plain link
        // made on a QSslSocket is found but reports isEncrypted() false, so only a finished TLS
        // handshake counts.
        const auto sockets = engine.findChildren<QSslSocket*>();
        return std::any_of(sockets.begin(), sockets.end(),
                           [](const QSslSocket* s) { return s->isEncrypted(); });
    }
};

// A TLS client of our own, checking nothing of the node's certificate.
struct TlsClient {
    QSslSocket socket;

    explicit TlsClient(quint16 port)
    {
        // The node's certificate is self-signed, as the second test checks, so verifying it would
        // fail the handshake.
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        // Stops at a finished handshake or a socket that gave up. The caller must check
        // isEncrypted() itself.
        waitUntil(
            [&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; });
    }
    // What the node answers to request, up to the end of its head.
    QByteArray ask(const QByteArray& request)
    {
        socket.write(request);
        QByteArray answer;
        // Reads build up until the blank line that ends a head. If the node closes first, whatever
        // arrived is returned, which may be empty.
        waitUntil([&] {
            answer += socket.readAll();
            return answer.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        });
        return answer;
    }
};

// A raw TCP socket sends captured ClientHello bytes, not a Qt handshake. The node must sniff the
// record on its Gnutella port and answer in TLS.
TEST(TlsLinks, AClientHelloAtTheListeningPortIsAnsweredWithAServerHello)
{
    TlsNode node(true);
    const QByteArray hello = CapturedHello();
    // Checks the capture itself first, so a bad capture fails here and is not blamed on the node.
    // Byte 5 follows the five-byte record header and is the handshake type.
    ASSERT_GE(hello.size(), 6);
    ASSERT_EQ(hello.left(2), QByteArray("\x16\x03", 2));
    ASSERT_EQ(hello[5], 1) << "a ClientHello";
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, node.engine.listenPort());
    raw.write(hello);
    QByteArray answer;
    // If the node closes without answering, this runs to its timeout and the assertion below
    // fails.
    waitUntil([&] {
        answer += raw.readAll();
        return answer.size() >= 6;
    });
    ASSERT_GE(answer.size(), 6);
    EXPECT_EQ(answer.left(2), QByteArray("\x16\x03", 2)) << "a TLS handshake record";
    // The handshake type 2 in the reply, against 1 in the hello, marks a ServerHello.
    EXPECT_EQ(answer[5], 2) << "a ServerHello";
}

TEST(TlsLinks, InsideTlsTheListeningPortSpeaksAsOnAPlainConnection)
{
    TlsNode node(true);
    struct Case {
        const char* what;
        QByteArray request;
        QByteArray answerStart;
        QByteArray answerHas;
    };
    // Each case pairs a request with how the answer's head must start and a piece it must hold.
    // For the Gnutella handshake, that piece is a TLS header telling the peer that the port takes
    // TLS.
    const Case cases[] = {
        {"a Gnutella handshake", "GNUTELLA CONNECT/0.6\r\nUser-Agent: Test\r\nX-Ultrapeer: False\r\n\r\n",
         "GNUTELLA/0.6 200", "\r\nTLS: "},
        {"an HTTP request", "GET /uri-res/N2R?urn:sha1:PLSTHIPQGSSZTS5FJUPAKUZWUGYQYPFB HTTP/1.1\r\n\r\n",
         "HTTP/1.1 ", "\r\n"},
        // Refused, the answer still reaches the peer before the link closes.
        {"a handshake naming the node's own address",
         "GNUTELLA CONNECT/0.6\r\nListen-IP: " + node.address().text().toLatin1() + "\r\n\r\n",
         "GNUTELLA/0.6 503", "\r\n"},
    };
    // A fresh TLS client is made for each case, since the refused handshake ends its link.
    for (const Case& c : cases) {
        TlsClient client(node.engine.listenPort());
        ASSERT_TRUE(client.socket.isEncrypted()) << c.what << ": " << qPrintable(client.socket.errorString());
        // Self-signed: nobody vouches for a servent.
        const QSslCertificate theirs = client.socket.peerCertificate();
        EXPECT_FALSE(theirs.isNull()) << c.what;
        // Issuer equal to subject is the test's sign of a self-signed certificate.
        EXPECT_EQ(theirs.issuerDisplayName(), theirs.subjectDisplayName()) << c.what;
        const QByteArray answer = client.ask(c.request);
        // On failure, the first 60 bytes of the answer are printed.
        EXPECT_TRUE(answer.startsWith(c.answerStart)) << c.what << ": " << answer.left(60).constData();
        EXPECT_TRUE(answer.contains(c.answerHas)) << c.what;
    }
}

// The node is a leaf, so its constructor did not listen. The test listens here, and the node
// starts out not confirmed reachable.
TEST(TlsLinks, AConnectBackInsideTlsConfirmsTheNodeReachableAtOnce)
{
    // As a servent that tries TLS first connects back.
    TlsNode node(false);
    ASSERT_TRUE(node.engine.listen(QHostAddress::LocalHost, 0));
    ASSERT_FALSE(node.engine.confirmedReachable());
    TlsClient client(node.engine.listenPort());
    ASSERT_TRUE(client.socket.isEncrypted());
    // Two newlines are sent inside TLS, as a connect-back sends them. The node must count this as
    // proof of reachability within 2000 ms.
    client.socket.write("\n\n");
    waitUntil([&] { return node.engine.confirmedReachable(); }, 2000);
    EXPECT_TRUE(node.engine.confirmedReachable());
}

// The first link is plain, since neither cache knows of TLS yet. The handshakes on it teach each
// side that the other takes TLS, and the second dial uses it.
TEST(TlsLinks, TwoNodesLinkOverTlsOnceTheFirstLinkTaughtItAndSearchOverIt)
{
    TlsNode ultrapeer(true);
    TlsNode leaf(false);
    // Listening on one loopback address of several, the leaf dials from it, over TLS too.
    const QHostAddress second(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(leaf.engine.listen(second, 0));
    leaf.engine.connectTo(ultrapeer.address());
    waitUntil([&] { return leaf.engine.nodeCount() == 1 && ultrapeer.engine.nodeCount() == 1; });
    ASSERT_EQ(ultrapeer.engine.nodeCount(), 1);
    EXPECT_FALSE(leaf.linkEncrypted()) << "nothing told of TLS before the first link";
    EXPECT_TRUE(leaf.cache.takesTls(ultrapeer.address())) << "the ultrapeer's handshake says it takes TLS";
    EXPECT_TRUE(ultrapeer.cache.takesTls(HostAddress{second.toIPv4Address(), leaf.engine.listenPort()}))
        << "so does the leaf's, for where it listens";

    // Both sides must reach zero nodes before the redial, so the second link is a new one and not
    // the old one lingering.
    leaf.engine.disconnectNetwork();
    waitUntil([&] { return leaf.engine.nodeCount() == 0 && ultrapeer.engine.nodeCount() == 0; });
    leaf.engine.connectTo(ultrapeer.address());
    waitUntil([&] { return leaf.engine.nodeCount() == 1 && ultrapeer.engine.nodeCount() == 1; });
    ASSERT_EQ(leaf.engine.nodeCount(), 1);
    EXPECT_TRUE(leaf.linkEncrypted());
    ASSERT_TRUE(ultrapeer.linkEncrypted());
    for (const QSslSocket* link : ultrapeer.engine.findChildren<QSslSocket*>())
        if (link->isEncrypted()) {
            EXPECT_EQ(link->peerAddress(), second);
        }
    // The route table and the query go over the TLS link, and the hit comes back over it.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(leaf.finds());
}

// The leaf is told the host takes TLS, but the host has TLS off. The engine must redial in plain
// and drop the host's TLS mark.
TEST(TlsLinks, AHostThatDoesNotSpeakTlsIsDialledAgainInPlain)
{
    TlsNode plainUltrapeer(true, false);
    TlsNode leaf(false);
    // Its word (a pong's, say) was wrong: its listening port closes a hello at once.
    leaf.cache.heardTls(plainUltrapeer.address());
    leaf.engine.connectTo(plainUltrapeer.address());
    waitUntil([&] { return leaf.engine.nodeCount() == 1; }, 5000);
    ASSERT_EQ(leaf.engine.nodeCount(), 1);
    EXPECT_FALSE(leaf.linkEncrypted());
    // The failed handshake must clear what heardTls set, so later dials go plain at once.
    EXPECT_FALSE(leaf.cache.takesTls(plainUltrapeer.address()));
    // Runs the event loop 300 ms so the route table reaches the ultrapeer before the query.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(leaf.finds());
}

TEST(TlsLinks, PongsTellWhichHostsTakeTlsAndOursSayWeDo)
{
    TlsNode node(true);
    // An ultrapeer of our own making that the node dials.
    QTcpServer fake;
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<Connection> link;
    QList<PongPayload> pongs;
    QObject::connect(&fake, &QTcpServer::newConnection, [&] {
        Connection::Settings s;
        s.ultrapeer = true;
        // Each connection the node makes to the fake server gets a Connection acting as an
        // ultrapeer. Every pong it receives is decoded and kept.
        link = std::make_unique<Connection>(fake.nextPendingConnection(), Connection::Role::Acceptor, s);
        QObject::connect(link.get(), &Connection::messageReceived, [&](const Message& m) {
            // The payload is decoded before the type is checked, but a pong is kept only if both
            // hold.
            if (const auto pong = PongPayload::decode(m.payload); m.header.type == Pong && pong)
                pongs << *pong;
        });
    });
    node.engine.connectTo(local(fake.serverPort()));
    waitUntil([&] { return link && link->isEstablished() && node.engine.nodeCount() == 1; });
    ASSERT_TRUE(link && link->isEstablished());

    // These two hosts are never dialled. Their addresses only travel inside pongs.
    const HostAddress takes = HostAddress{(127u << 24) | 5u, 6346};
    const HostAddress plain = HostAddress{(127u << 24) | 6u, 6346};
    // The first pong carries an empty TLS extension and the second only another extension. Only
    // the first should mark its host as taking TLS.
    for (const auto& [host, ggep] :
         {std::pair{takes, std::vector<GgepExtension>{{"TLS", {}}}},
          std::pair{plain, std::vector<GgepExtension>{{"UP", QByteArray(3, '\0')}}}}) {
        PongPayload pong;
        pong.ip = host.ip;
        pong.port = host.port;
        pong.ggep = ggep;
        link->send(Message{{NewGuid(), Pong, 1, 1, 0}, pong.encode()});
    }
    // A ping asks the node for its own pong, whose extensions are checked below.
    link->send(Message{{NewGuid(), Ping, 1, 0, 0}, {}});
    // Waits for both the node's pong and the node having learnt from the first pong.
    waitUntil([&] { return !pongs.isEmpty() && node.cache.takesTls(takes); });
    EXPECT_TRUE(node.cache.takesTls(takes));
    EXPECT_FALSE(node.cache.takesTls(plain));
    ASSERT_FALSE(pongs.isEmpty());
    // Only the first pong that came back is checked for a TLS extension.
    EXPECT_TRUE(std::any_of(pongs.front().ggep.begin(), pongs.front().ggep.end(), [](const GgepExtension& e) {
        return e.id == "TLS";
    })) << "the node's listening port takes TLS";
}

// The host accepts but never answers, so the TLS dial can only end by the leaf's own disconnect.
// That ending must not be taken as a refusal that calls for a plain retry.
TEST(TlsLinks, ATlsDialThatDisconnectingEndsIsNotTriedAgain)
{
    // A host that takes the connection and never answers the hello.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TlsNode leaf(false);
    const HostAddress host = local(silent.serverPort());
    leaf.cache.heardTls(host);
    bool disconnected = false;
    QObject::connect(&leaf.engine, &NetworkEngine::disconnected, [&] { disconnected = true; });
    leaf.engine.connectTo(host);
    QTcpSocket* dialled = nullptr;
    // Takes the one dialled connection once, then waits until the leaf's first bytes arrive on it.
    waitUntil([&] {
        if (!dialled && silent.hasPendingConnections())
            dialled = silent.nextPendingConnection();
        return dialled && dialled->bytesAvailable() > 0;
    });
    // 0x16 is the TLS handshake record type, so the dial started as TLS.
    ASSERT_TRUE(dialled && dialled->peek(1) == "\x16") << "a TLS hello";

    leaf.engine.disconnectNetwork();
    waitUntil([&] { return disconnected; }, 2000);
    EXPECT_TRUE(disconnected);
    // Runs the event loop 300 ms to give a plain retry time to show up as a pending connection.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(silent.hasPendingConnections()) << "no plain retry after the goodbye";
}

TEST(TlsLinks, WhatTheHostCacheHoldsOfAHostsTls)
{
    enum Event { Heard, Made, Failed };
    struct Case {
        std::vector<Event> events;
        bool takes;
    };
    // Hearing of TLS or making a TLS link marks the host. A failure afterwards clears the mark.
    // Hearing again after a failure does not restore it, while a TLS link made after a failure
    // does. With no events the host is unmarked.
    for (const Case& c :
         {Case{{}, false}, Case{{Heard}, true}, Case{{Made}, true}, Case{{Heard, Failed}, false},
          Case{{Failed, Heard}, false}, Case{{Failed, Made}, true}, Case{{Made, Failed}, false}}) {
        HostCache cache;
        const HostAddress host = local(6346);
        for (const Event event : c.events)
            std::invoke(event == Heard  ? &HostCache::heardTls
                        : event == Made ? &HostCache::madeTls
                                        : &HostCache::failedTls,
                        cache, host);
        EXPECT_EQ(cache.takesTls(host), c.takes) << c.events.size() << " events";
        // The mark is kept per address and port, so the same IP on port 6347 is never marked.
        EXPECT_FALSE(cache.takesTls(local(6347))) << "another port";
    }
}

TEST(TlsLinks, FirstBytesOfAHello)
{
    using Verdict = IncomingConnections::Verdict;
    struct Case {
        QByteArray bytes;
        Verdict verdict;
    };
    // The classifier asks for more bytes while what it has could still be the start of 16 03 plus
    // a third byte. Any third byte from 00 to 04 makes the hello Mine. A third byte of 05 or ff, a
    // second byte other than 03 or a first byte other than 16 makes it NotMine as soon as that
    // byte is seen.
    for (const Case& c :
         {Case{"", Verdict::NeedMore}, Case{"\x16", Verdict::NeedMore}, Case{"\x16\x03", Verdict::NeedMore},
          Case{"\x16\x03\x01", Verdict::Mine}, Case{"\x16\x03\x04", Verdict::Mine},
          Case{QByteArray("\x16\x03\x00", 3), Verdict::Mine}, Case{"\x16\x03\x05", Verdict::NotMine},
          Case{"\x16\x02", Verdict::NotMine}, Case{"\x17\x03\x01", Verdict::NotMine},
          Case{"GNUTELLA", Verdict::NotMine}, Case{"\x16\x03\xff", Verdict::NotMine}})
        EXPECT_EQ(TlsLinks::hello(c.bytes), c.verdict) << c.bytes.toHex().constData();
}

} // namespace
