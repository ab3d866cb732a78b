// SPDX-License-Identifier: GPL-3.0-or-later
// Browse host: our node answers a host asking for all its shared files, and our engine asks
// other hosts and reads their answers.
#include "gnutella/net/browsehost.h"
#include "gnutella/net/hostbrowsing.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/transfer/browsereader.h"
#include "localnode.h"
#include "support/mp3builder.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using namespace gnutella;

QByteArray deflated(const QByteArray& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
             uLong(bytes.size()));
    return out.left(qsizetype(size));
}

QByteArray hitMessage(const QString& name)
{
    QueryHitPayload hit;
    hit.port = 6346;
    hit.ip = 0x7F000001;
    hit.results = {{1, 4000000, name, {}}};
    hit.vendor = "TVRN";
    hit.serventGuid = QByteArray(16, '\x33');
    return Message{{QByteArray(16, '\x44'), QueryHit, 1, 0, 0}, hit.encode()}.encode();
}

QByteArray answer(const QByteArray& headers, const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

// Asks the node at port with a plain socket and gives the whole answer.
QByteArray ask(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray got;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { got += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    waitUntil([&] { return closed; });
    return got;
}

} // namespace

TEST(BrowseReader, ReadsAnswersAndRefusesBadOnes)
{
    const QByteArray twoHits =
        hitMessage(QStringLiteral("A - One.mp3")) + hitMessage(QStringLiteral("B - Two.mp3"));
    const QByteArray packets = "Content-Type: application/x-gnutella-packets\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        bool closeAfter;
        BrowseReader::State state;
        int hits;
    };
    const std::vector<Case> cases = {
        {"plain", answer(packets, twoHits), false, BrowseReader::State::Done, 2},
        {"deflated", answer(packets + "Content-Encoding: deflate\r\n", deflated(twoHits)), false,
         BrowseReader::State::Done, 2},
        {"no length, ended by closing", "HTTP/1.1 200 OK\r\n" + packets + "\r\n" + twoHits, true,
         BrowseReader::State::Done, 2},
        {"cut in a message", answer(packets, twoHits).chopped(5), true, BrowseReader::State::Failed, 1},
        {"bytes beyond the length", answer(packets, twoHits) + "trailing junk", false,
         BrowseReader::State::Done, 2},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false,
         BrowseReader::State::Failed, 0},
        {"a web page", answer("Content-Type: text/html\r\n", "<html>"), false, BrowseReader::State::Failed,
         0},
        {"unknown encoding", answer(packets + "Content-Encoding: gzip\r\n", twoHits), false,
         BrowseReader::State::Failed, 0},
        {"length beyond the bound", "HTTP/1.1 200 OK\r\n" + packets + "Content-Length: 99999999999\r\n\r\n",
         false, BrowseReader::State::Failed, 0},
        {"a deflate bomb",
         answer(packets + "Content-Encoding: deflate\r\n", deflated(QByteArray(40 << 20, '\0'))), false,
         BrowseReader::State::Failed, 0},
        {"an endless head", "HTTP/1.1 200 OK\r\nX: " + QByteArray(20000, 'x'), false,
         BrowseReader::State::Failed, 0},
    };
    for (const Case& c : cases) {
        // Fed in uneven pieces, as reads arrive.
        BrowseReader reader;
        std::vector<QueryHitPayload> hits;
        for (qsizetype at = 0, piece = 1; at < c.bytes.size(); at += piece, piece = piece * 7 % 1013 + 1)
            reader.feed(c.bytes.mid(at, piece), hits);
        if (c.closeAfter)
            reader.closed();
        EXPECT_EQ(reader.state(), c.state) << c.what;
        EXPECT_EQ(int(hits.size()), c.hits) << c.what;
    }
}

TEST(BrowseHost, ANodeListsItsFilesToABrowsingEngine)
{
    HostCache serverCache;
    TestFolder shared;
    shared.write(QStringLiteral("Band - Song.mp3"), mp3::stream(mp3::Header{}, 160000));
    shared.write(QStringLiteral("Band - Other.mp3"), QByteArray(5000, 'x'));
    shared.write(QStringLiteral("notes.txt"), "text");
    NetworkEngine server(serverCache);
    server.settings.ultrapeer = true;
    server.settings.sharedFolder = shared.path();
    server.rescanShares();
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    HostCache cache;
    NetworkEngine engine(cache);
    QList<QueryHitPayload> hits;
    const QByteArray guid = NewGuid();
    QObject::connect(&engine, &NetworkEngine::hitReceived,
                     [&](const QByteArray& g, const QueryHitPayload& hit) {
                         EXPECT_EQ(g, guid);
                         hits << hit;
                     });
    ASSERT_TRUE(engine.browse(guid, HostAddress{0x7F000001, server.listenPort()}));
    const auto names = [&] { return namesOf(hits); };
    waitUntil([&] { return names().size() >= 3; });
    EXPECT_EQ(names(), (QStringList{"Band - Other.mp3", "Band - Song.mp3", "notes.txt"}));
    for (const QueryHitPayload& hit : hits) {
        EXPECT_EQ(hit.port, server.listenPort());
        for (const HitResult& r : hit.results) {
            EXPECT_TRUE(r.sha1Urn.startsWith("urn:sha1:")) << r.name.toStdString();
            const bool song = r.name == QStringLiteral("Band - Song.mp3");
            EXPECT_EQ(r.audio.bitRate, song ? 128u : 0u) << r.name.toStdString();
            EXPECT_EQ(r.audio.seconds, song ? 10u : 0u) << r.name.toStdString();
        }
    }

    // The same address asking again at once is told to wait; a plain request gets plain packets.
    const QByteArray request = "GET / HTTP/1.1\r\nHost: x\r\nAccept: application/x-gnutella-packets\r\n"
                               "Connection: close\r\n\r\n";
    EXPECT_TRUE(ask(server.listenPort(), request).startsWith("HTTP/1.1 503"));
    // An ordinary web request of "/" is no browse.
    EXPECT_TRUE(
        ask(server.listenPort(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n").startsWith("HTTP/1.1 404"));
}

TEST(HostBrowsing, AFewBrowsesRunAtOnceAndNoneOfOurOwnAddress)
{
    // A host that takes each connection and never answers keeps its browses under way.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held << socket;
    });
    HostCache cache;
    NetworkEngine engine(cache);
    ASSERT_TRUE(engine.listen(QHostAddress::LocalHost, 0));
    EXPECT_FALSE(engine.browse(NewGuid(), HostAddress{0x7F000001, engine.listenPort()}));

    const HostAddress host{0x7F000001, silent.serverPort()};
    for (int i = 0; i < HostBrowsing::MostAtOnce; ++i)
        EXPECT_TRUE(engine.browse(NewGuid(), host)) << i;
    EXPECT_FALSE(engine.browse(NewGuid(), host));
    waitUntil([&] { return held.size() == HostBrowsing::MostAtOnce; });
    ASSERT_EQ(held.size(), HostBrowsing::MostAtOnce);

    // One browse ends as its host hangs up: one more may start, and no other.
    held.front()->close();
    bool started = false;
    waitUntil([&] { return started = engine.browse(NewGuid(), host); });
    EXPECT_TRUE(started);
    EXPECT_FALSE(engine.browse(NewGuid(), host));
}

TEST(BrowseHost, AnswersArePlainUnlessDeflateIsAskedAndBoundedInFiles)
{
    SharedIndex::File file;
    file.index = 1;
    file.size = 4000;
    file.name = QStringLiteral("A - Song.mp3");
    file.sha1Urn = "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ";
    std::vector<SharedIndex::File> files(BrowseHost::MaxFiles + 10, file);
    QueryHitPayload self;
    self.vendor = "TVRN";
    self.serventGuid = QByteArray(16, '\x01');
    BrowseHost host;
    const auto plain = host.answer(1, false, self, files);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(host.answer(1, true, self, files)) << "the same address again at once";
    const auto packed = host.answer(2, true, self, files);
    ASSERT_TRUE(packed);
    EXPECT_LT(packed->size(), plain->size());
    for (const auto& [body, deflate] : {std::pair{*plain, false}, std::pair{*packed, true}}) {
        BrowseReader reader;
        std::vector<QueryHitPayload> hits;
        const QByteArray head =
            QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/x-gnutella-packets\r\n") +
            (deflate ? "Content-Encoding: deflate\r\n" : "") +
            "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        EXPECT_EQ(reader.feed(head + body, hits), BrowseReader::State::Done);
        size_t records = 0;
        for (const QueryHitPayload& hit : hits)
            records += hit.results.size();
        EXPECT_EQ(records, size_t(BrowseHost::MaxFiles));
    }
}
