// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakeultrapeer.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/net/tlsidentity.h"
#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/connectback.h"
#include "gnutella/protocol/push.h"
#include "gnutella/transfer/downloadmanager.h"
#include "gnutella/transfer/httphead.h"
#include "localnode.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslSocket>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Files over TLS: an upload that a downloader's request turns to TLS in place, our downloads, the
// pushes we answer and our connect-backs over TLS to hosts that take it (in plain to those that
// turn out not to), and what is known of hosts' TLS kept from one run to the next.

namespace {

using namespace gnutella;

const QString kSong = QStringLiteral("Band - Song.mp3");

QByteArray songBytes()
{
    return kSong.toUtf8().repeated(100); // as a Node shares it
}

QByteArray songUrn()
{
    return "urn:sha1:" + Base32Encode(QCryptographicHash::hash(songBytes(), QCryptographicHash::Sha1));
}

// A node sharing the song and listening on 127.0.0.1, taking TLS on its port or not.
std::unique_ptr<Node> sharingNode(bool tls)
{
    auto node = std::make_unique<Node>(false, QStringList{kSong});
    node->engine.settings.tls = tls;
    node->engine.listen(QHostAddress::LocalHost, 0);
    return node;
}

// A downloading node as the engine's thread wires one: its downloads dial through its engine and
// tell it of a host that refused TLS. Counts the TLS handshakes its downloads finished.
struct DownloadingNode {
    Node node{false, {}};
    TestFolder partials;
    TestFolder music;
    DownloadManager manager;
    int encrypted = 0;

    DownloadingNode()
    {
        manager.setFolders(partials.path(), music.path());
        manager.dial = [this](const HostAddress& host) {
            QTcpSocket* socket = node.engine.dial(host);
            if (auto* tls = qobject_cast<QSslSocket*>(socket))
                QObject::connect(tls, &QSslSocket::encrypted, [this] { ++encrypted; });
            return socket;
        };
        manager.tlsRefused = [this](const HostAddress& host) { node.cache.failedTls(host); };
    }
    // Fetches the song from host; true once it landed whole.
    bool fetch(const HostAddress& host, int32_t id)
    {
        Transfer transfer;
        transfer.id = id;
        transfer.name = kSong;
        transfer.size = songBytes().size();
        transfer.urn = songUrn();
        transfer.sources.push_back(TransferSource{host, 0, kSong});
        manager.add(transfer);
        waitUntil([&] { return manager.find(id)->state == Transfer::Complete; }, 10000);
        QFile landed(music.file(kSong));
        return manager.find(id)->state == Transfer::Complete && landed.open(QIODevice::ReadOnly) &&
               landed.readAll() == songBytes();
    }
};

// What arrives on socket up to the end of an HTTP head, and the body of length bytes after it.
QByteArray readHead(QTcpSocket& socket)
{
    QByteArray head;
    waitUntil([&] {
        while (!head.endsWith("\r\n\r\n") && socket.bytesAvailable() > 0)
            head += socket.read(1); // no further: what follows a 101 is the TLS handshake's
        return head.endsWith("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    });
    return head;
}

QByteArray readBody(QTcpSocket& socket, qsizetype length)
{
    QByteArray body;
    waitUntil([&] {
        body += socket.readAll();
        return body.size() >= length || socket.state() == QAbstractSocket::UnconnectedState;
    });
    return body;
}

TEST(TlsTransfers, ADownloadRequestProposingTlsIsAnswered101AndServedInsideTls)
{
    const QByteArray proposal = "Connection: Upgrade\r\nUpgrade: TLS/1.0\r\n";
    struct Case {
        const char* what;
        bool nodeTakesTls;
        QByteArray extraHeaders;
        bool switches;
    };
    for (const Case& c : {Case{"a proposal", true, proposal, true},
                          Case{"a proposal among other protocols", true,
                               "Connection: keep-alive, Upgrade\r\nUpgrade: h2c, tls/1.2\r\n", true},
                          Case{"a proposal to a node without TLS", false, proposal, false},
                          Case{"Upgrade without Connection: Upgrade", true, "Upgrade: TLS/1.0\r\n", false},
                          Case{"no proposal", true, {}, false}}) {
        const auto node = sharingNode(c.nodeTakesTls);
        // The downloader's side, as a servent that proposes the upgrade speaks it.
        QSslSocket downloader;
        downloader.setPeerVerifyMode(QSslSocket::VerifyNone);
        downloader.connectToHost(QHostAddress::LocalHost, node->engine.listenPort());
        downloader.write("GET /uri-res/N2R?" + songUrn() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                         c.extraHeaders + "\r\n");
        QByteArray head = readHead(downloader);
        if (c.switches) {
            EXPECT_TRUE(head.startsWith("HTTP/1.1 101 Switching Protocols\r\n"))
                << c.what << head.constData();
            EXPECT_TRUE(head.contains("\r\nUpgrade: TLS/1.0, HTTP/1.1\r\n")) << c.what;
            EXPECT_TRUE(head.contains("\r\nConnection: Upgrade\r\n")) << c.what;
            // The downloader's hello follows the blank line; the answer comes inside TLS.
            downloader.startClientEncryption();
            waitUntil([&] {
                return downloader.isEncrypted() || downloader.state() != QAbstractSocket::ConnectedState;
            });
            ASSERT_TRUE(downloader.isEncrypted()) << c.what << qPrintable(downloader.errorString());
            head = readHead(downloader);
        }
        EXPECT_TRUE(head.startsWith("HTTP/1.1 200 OK\r\n")) << c.what << head.constData();
        EXPECT_EQ(readBody(downloader, songBytes().size()), songBytes()) << c.what;
        EXPECT_EQ(downloader.isEncrypted(), c.switches) << c.what;
        if (c.switches) {
            // The connection stays TLS for what follows.
            downloader.write("GET /uri-res/N2R?" + songUrn() + " HTTP/1.1\r\nRange: bytes=0-3\r\n\r\n");
            EXPECT_TRUE(readHead(downloader).startsWith("HTTP/1.1 206")) << c.what;
            EXPECT_EQ(readBody(downloader, 4), songBytes().left(4)) << c.what;
        }
    }
}

TEST(TlsTransfers, WhatARequestProposes)
{
    struct Case {
        QByteArray headers;
        bool tls;
    };
    for (const Case& c : {Case{"Connection: Upgrade\r\nUpgrade: TLS/1.0", true},
                          Case{"connection: close, upgrade\r\nupgrade: websocket, Tls/1.3", true},
                          Case{"Connection: Upgrade\r\nUpgrade: TLS", true},
                          Case{"Connection: Upgrade\r\nUpgrade: TLSX/1.0", false},
                          Case{"Connection: Upgrade\r\nUpgrade: websocket", false},
                          Case{"Connection: Upgraded\r\nUpgrade: TLS/1.0", false},
                          Case{"Upgrade: TLS/1.0", false}, Case{"Connection: Upgrade", false}}) {
        HttpHead head;
        QByteArray rest;
        HttpHeadReader reader;
        ASSERT_EQ(reader.feed("GET / HTTP/1.1\r\n" + c.headers + "\r\n\r\n", head, rest),
                  HttpHeadReader::Result::Complete);
        EXPECT_EQ(AsksTlsUpgrade(head), c.tls) << c.headers.constData();
    }
}

TEST(TlsTransfers, ADownloadGoesOverTlsToAHostThatTakesItAndInPlainToOneThatTurnsOutNotTo)
{
    for (const bool uploaderTakesTls : {true, false}) {
        const auto uploader = sharingNode(uploaderTakesTls);
        const HostAddress host = local(uploader->engine.listenPort());
        DownloadingNode downloader;
        // Its word, as a pong or a hit gives it.
        downloader.node.cache.heardTls(host);
        EXPECT_TRUE(downloader.fetch(host, 1)) << "takes TLS: " << uploaderTakesTls;
        EXPECT_EQ(downloader.encrypted > 0, uploaderTakesTls);
        EXPECT_EQ(downloader.node.cache.takesTls(host), uploaderTakesTls);
        const TransferSource& source = downloader.manager.find(1)->sources.front();
        EXPECT_EQ(source.failures, 0) << "a refused TLS handshake is no fault of the source";
        EXPECT_FALSE(source.banned);
    }
}

TEST(TlsTransfers, HostsKnownToTakeTlsAreDialledOverTlsAtOnceInTheNextRun)
{
    // An ultrapeer that shares the song: its handshake tells the downloader it takes TLS.
    auto uploader = std::make_unique<Node>(true, QStringList{kSong});
    const HostAddress host = local(uploader->engine.listenPort());
    TestFolder kept;
    const QString tlsFile = kept.file(QStringLiteral("tlscache.net"));
    {
        DownloadingNode first;
        first.node.engine.connectTo(host);
        waitUntil([&] { return first.node.engine.nodeCount() == 1; });
        ASSERT_TRUE(first.node.cache.takesTls(host));
        ASSERT_TRUE(first.fetch(host, 1));
        EXPECT_GT(first.encrypted, 0);
        ASSERT_TRUE(first.node.cache.saveTls(tlsFile));
        first.node.engine.disconnectNetwork();
    }
    DownloadingNode next;
    ASSERT_TRUE(next.node.cache.loadTls(tlsFile));
    EXPECT_TRUE(next.node.cache.takesTls(host));
    // No link to the host this time: what was kept is all it knows.
    ASSERT_TRUE(next.fetch(host, 2));
    EXPECT_GT(next.encrypted, 0);
}

TEST(TlsTransfers, APushIsAnsweredOverTlsWhenThePusherTakesItAndInPlainWhenItTurnsOutNotTo)
{
    for (const bool pusherTakesTls : {true, false}) {
        Node leaf(false, {kSong});
        FakeUltrapeer up({});
        ASSERT_TRUE(up.linkedFrom(leaf.engine));
        const std::optional<QueryHitPayload> hit = up.hitFor(QStringLiteral("band song"));
        ASSERT_TRUE(hit && hit->results.size() == 1);

        // The downloader that pushes: a node listening on 127.0.0.1, taking the pushed
        // connection after its GIV line.
        Node pusher(false, {});
        pusher.engine.settings.tls = pusherTakesTls;
        ASSERT_TRUE(pusher.engine.listen(QHostAddress::LocalHost, 0));
        std::unique_ptr<QTcpSocket> pushed;
        std::optional<GivLine> giv;
        pusher.engine.givHandler = [&](const GivLine& line, QTcpSocket* socket) {
            giv = line;
            pushed.reset(socket);
        };
        PushPayload push;
        push.serventGuid = hit->serventGuid;
        push.index = hit->results[0].index;
        push.ip = local(0).ip;
        push.port = pusher.engine.listenPort();
        push.tls = true; // its word, even where it is wrong
        up.connection->send(Message{{NewGuid(), Push, 3, 0, 0}, push.encode()});
        waitUntil([&] { return pushed != nullptr; }, 10000);
        ASSERT_TRUE(pushed) << "takes TLS: " << pusherTakesTls;
        EXPECT_EQ(giv->serventGuid, hit->serventGuid);
        const auto* tls = qobject_cast<QSslSocket*>(pushed.get());
        EXPECT_EQ(tls && tls->isEncrypted(), pusherTakesTls);
        EXPECT_EQ(leaf.cache.takesTls(local(push.port)), pusherTakesTls);

        pushed->write("GET /uri-res/N2R?" + hit->results[0].sha1Urn + " HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(readHead(*pushed).startsWith("HTTP/1.1 200")) << "takes TLS: " << pusherTakesTls;
        EXPECT_EQ(readBody(*pushed, songBytes().size()), songBytes());
    }
}

// A listening port whose connections the test takes as they come, as TLS sockets yet plain.
class ListeningPort final : public QTcpServer {
public:
    std::function<void(qintptr descriptor)> take;

protected:
    void incomingConnection(qintptr descriptor) override { take(descriptor); }
};

TEST(TlsTransfers, AConnectBackGoesOverTlsToAPeerThatTakesItAndInPlainToOneThatTurnsOutNotTo)
{
    for (const bool peerTakesTls : {true, false}) {
        Node ultrapeer(true, {});
        // The peer's listening port: TLS of our own making, or a port that closes a hello.
        ListeningPort port;
        ASSERT_TRUE(port.listen(QHostAddress::LocalHost, 0));
        QList<QByteArray> firstBytes; // of each connection, in order
        QByteArray greeting;
        bool greetedInTls = false;
        std::vector<std::unique_ptr<QSslSocket>> accepted;
        port.take = [&](qintptr descriptor) {
            auto* tls = accepted.emplace_back(std::make_unique<QSslSocket>()).get();
            tls->setSocketDescriptor(descriptor);
            QObject::connect(tls, &QSslSocket::readyRead, [&, tls] {
                if (tls->mode() != QSslSocket::UnencryptedMode) {
                    greetedInTls = tls->isEncrypted();
                    greeting += tls->readAll();
                    return;
                }
                firstBytes << tls->peek(3);
                if (tls->peek(1) != "\x16") {
                    greeting += tls->readAll();
                } else if (peerTakesTls) {
                    tls->setSslConfiguration(TlsIdentity::configuration());
                    tls->startServerEncryption();
                } else {
                    tls->abort();
                }
            });
        };
        // A peer that says its port takes TLS and asks to be connected back there.
        Connection::Settings ours;
        ours.listenAddress = local(port.serverPort());
        ours.extraHeaders["TLS"] = "1.0";
        auto* socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, ultrapeer.engine.listenPort());
        Connection peer(socket, Connection::Role::Initiator, ours);
        waitUntil([&] { return peer.isEstablished() && ultrapeer.engine.nodeCount() == 1; });
        ASSERT_TRUE(peer.isEstablished());
        peer.send(Message{{NewGuid(), Vendor, 1, 0, 0}, ConnectBackRequest{port.serverPort()}.encode()});
        waitUntil([&] { return greeting.contains(ConnectBackGreeting); }, 10000);
        EXPECT_EQ(greeting, QByteArray(ConnectBackGreeting)) << "takes TLS: " << peerTakesTls;
        EXPECT_EQ(greetedInTls, peerTakesTls);
        ASSERT_FALSE(firstBytes.isEmpty());
        EXPECT_EQ(firstBytes.front().left(2), QByteArray("\x16\x03", 2)) << "a TLS hello first";
        if (peerTakesTls) {
            EXPECT_EQ(firstBytes.size(), 1);
        } else {
            ASSERT_EQ(firstBytes.size(), 2) << "dialled again";
            EXPECT_EQ(firstBytes.back(), QByteArray(ConnectBackGreeting));
        }
        EXPECT_EQ(ultrapeer.cache.takesTls(local(port.serverPort())), peerTakesTls);
    }
}

} // namespace
