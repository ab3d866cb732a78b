// SPDX-License-Identifier: GPL-3.0-or-later
#include "downloadsources.h"
#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/transfer/downloadmanager.h"
#include "gnutella/transfer/httphead.h"
#include "gnutella/transfer/safename.h"
#include "gnutella/transfer/sourcepolicy.h"
#include "support/keepaliveserver.h"
#include "support/testfolder.h"
#include "support/testhttpserver.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>

namespace {

using namespace gnutella;

struct DownloadsTest : ::testing::Test {
    TestFolder partials;
    TestFolder music;
    DownloadManager manager;
    QList<TransferFigures> reports;

    void SetUp() override
    {
        manager.setFolders(partials.path(), music.path());
        QObject::connect(&manager, &DownloadManager::changed,
                         [this](const TransferFigures& f) { reports << f; });
    }
    int lastState() const { return reports.isEmpty() ? -1 : reports.last().state; }
};

// Waits for the last report to say complete; then the music folder holds data under its final name.
void expectDelivered(const QList<TransferFigures>& reports, const TestFolder& music,
                     const QByteArray& data, int milliseconds)
{
    waitUntil([&] { return !reports.isEmpty() && reports.last().state == Transfer::Complete; },
              milliseconds);
    ASSERT_FALSE(reports.isEmpty());
    ASSERT_EQ(reports.last().state, Transfer::Complete);
    QFile done(music.file(reports.last().finalName));
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_EQ(done.readAll(), data);
}

TEST_F(DownloadsTest, TwoSourcesDeliverAVerifiedFileUnderASafeName)
{
    const QByteArray data = content(900 * 1024);
    TestHttpServer first(serving(data));
    TestHttpServer second(serving(data));
    music.write(QStringLiteral("Artist - Song.mp3"), "already here");
    const Transfer t = transferOf(7, QStringLiteral("../../Artist - Song.mp3"), data,
                                  {sourceAt(first), sourceAt(second)});
    manager.add(t);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
    EXPECT_EQ(reports.last().finalName, QStringLiteral("Artist - Song (2).mp3")) << "nothing replaced";
    QFile kept(music.file(QStringLiteral("Artist - Song.mp3")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("already here"));
    EXPECT_FALSE(QFile::exists(reports.last().partialPath));
    EXPECT_GT(first.requests().size(), 0);
    EXPECT_GT(second.requests().size(), 0) << "both sources took part";
}

TEST_F(DownloadsTest, WrongBytesNeverReachTheMusicFolder)
{
    const QByteArray data = content(600 * 1024);
    TestHttpServer good(serving(data));
    TestHttpServer bad(serving(data, true));
    const Transfer t = transferOf(8, QStringLiteral("song.mp3"), data,
                                  {sourceAt(bad), sourceAt(good)});
    manager.add(t);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 30000));
    EXPECT_EQ(QDir(music.path()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(reports.last().hostsKnown, 1) << "the bad source is dropped";
}

TEST_F(DownloadsTest, PausedDownloadsResumeAfterARestart)
{
    const QByteArray data = content(2 * 1024 * 1024);
    TestHttpServer source(serving(data, false, 30));
    const Transfer t = transferOf(9, QStringLiteral("long.mp3"), data,
                                  {sourceAt(source)});
    {
        DownloadManager first;
        first.setFolders(partials.path(), music.path());
        first.setLimits(30, 256); // slow enough to stop half way
        first.add(t);
        waitUntil([&] {
            const auto f = first.figures();
            return !f.empty() && f.front().received >= 512 * 1024;
        }, 20000);
        first.pause(9);
    }
    QFile state(partials.file(QStringLiteral("tavrin-downloads.json")));
    ASSERT_TRUE(state.exists());
    DownloadManager second;
    QList<TransferFigures> seen;
    QObject::connect(&second, &DownloadManager::changed, [&](const TransferFigures& f) { seen << f; });
    second.setFolders(partials.path(), music.path());
    const auto kept = second.figures();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().state, Transfer::Paused);
    EXPECT_GE(kept.front().received, 512 * 1024) << "held chunks are kept";
    second.resume(9);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(seen, music, data, 30000));
}

TEST_F(DownloadsTest, ADownloadKilledMidTransferResumesAndVerifies)
{
    const QByteArray data = content(2 * 1024 * 1024);
    TestHttpServer source(serving(data));
    TestFolder kept; // the partials folder of the killed process and of the next one
    QProcess child;
    child.start(QStringLiteral(DOWNLOAD_CHILD_PROGRAM),
                {kept.path(), music.path(), QString::number(source.port()), QStringLiteral("512"),
                 QString::fromLatin1(urnOf(data)), QString::number(data.size()), QStringLiteral("-")});
    ASSERT_TRUE(child.waitForStarted(10000));
    qint64 received = 0;
    waitUntil([&] {
        while (child.canReadLine())
            received = child.readLine().trimmed().toLongLong();
        return received >= 768 * 1024;
    }, 20000);
    ASSERT_GE(received, 768 * 1024);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(5000);

    DownloadManager next;
    QList<TransferFigures> seen;
    QObject::connect(&next, &DownloadManager::changed, [&](const TransferFigures& f) { seen << f; });
    next.setFolders(kept.path(), music.path());
    const auto listed = next.figures();
    ASSERT_EQ(listed.size(), 1u) << "the unfinished download is listed again";
    EXPECT_GT(listed.front().received, 0) << "chunks held before the kill are kept";
    EXPECT_LT(listed.front().received, data.size());
    ASSERT_NO_FATAL_FAILURE(expectDelivered(seen, music, data, 30000));
}

TEST_F(DownloadsTest, AFileWholeButUncheckedAtAStopIsCheckedAtTheNextStart)
{
    // The program stopped after the last chunk was written and before the check.
    const QByteArray data = content(600 * 1024);
    TestFolder kept;
    kept.write(QStringLiteral("16 - song.mp3"), data);
    kept.write(QStringLiteral("tavrin-downloads.json"),
               R"({"version": 1, "downloads": [{"id": 16, "name": "song.mp3", "size": )" +
                   QByteArray::number(data.size()) + R"(, "urn": ")" + urnOf(data) +
                   R"(", "state": 1, "partial": "16 - song.mp3", "held": "Bw==", "sources": []}]})");
    DownloadManager next;
    QList<TransferFigures> seen;
    QObject::connect(&next, &DownloadManager::changed, [&](const TransferFigures& f) { seen << f; });
    next.setFolders(kept.path(), music.path());
    ASSERT_NO_FATAL_FAILURE(expectDelivered(seen, music, data, 10000));
}

TEST_F(DownloadsTest, BusyAndBrokenSourcesGiveWayToGoodOnes)
{
    const QByteArray data = content(700 * 1024);
    TestHttpServer busy([](const QByteArray&, const auto& write, const auto&) {
        write("HTTP/1.1 503 Busy\r\nRetry-After: 60\r\nContent-Length: 0\r\n\r\n");
    });
    // Half a chunk, then the connection drops: a source killed in the middle of a transfer.
    TestHttpServer dying([data](const QByteArray&, const auto& write, const auto&) {
        write("HTTP/1.1 206 Partial Content\r\nContent-Length: 262144\r\nContent-Range: bytes 0-262143/" +
              QByteArray::number(data.size()) + "\r\n\r\n");
        write(data.left(100000));
    });
    TestHttpServer good(serving(data));
    const Transfer t = transferOf(11, QStringLiteral("song.mp3"), data,
                                  {sourceAt(busy), sourceAt(dying), sourceAt(good)});
    manager.add(t);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
    EXPECT_EQ(busy.requests().size(), 1) << "a busy source is not asked again before its time";
}

TEST_F(DownloadsTest, ASourceAtASystemPortIsNeverDialled)
{
    // A hit or an alternate location can name any address and port; a download only ever
    // connects where a stranger's word may send us, whatever path named the source.
    QTcpServer systemPort;
    for (quint16 port = 1023; port >= 1000 && !systemPort.isListening(); --port)
        systemPort.listen(QHostAddress::LocalHost, port);
    if (!systemPort.isListening())
        GTEST_SKIP() << "binding a port below 1024 on 127.0.0.1 needs root";
    const QByteArray data = content(300 * 1024);
    TestHttpServer good(serving(data));
    TransferSource lowPort = sourceAt(good);
    lowPort.address.port = systemPort.serverPort();
    manager.add(transferOf(12, QStringLiteral("song.mp3"), data, {lowPort, sourceAt(good)}));
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
    EXPECT_FALSE(systemPort.hasPendingConnections()) << "no connection to a port below 1024";
    EXPECT_TRUE(manager.find(12)->sources[0].banned);
}

TEST_F(DownloadsTest, ASourceThatDoesNotKnowTheUrnIsAskedByIndexAndName)
{
    const QByteArray data = content(400 * 1024);
    const auto files = serving(data);
    TestHttpServer byName([files](const QByteArray& request, const auto& write, const auto& stopping) {
        if (request.startsWith("GET /get/1/song%20one.mp3 "))
            files(request, write, stopping);
        else
            write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
    TransferSource source = sourceAt(byName);
    source.name = QStringLiteral("song one.mp3");
    manager.add(transferOf(18, QStringLiteral("song one.mp3"), data, {source}));
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
    EXPECT_TRUE(byName.requests().first().startsWith("GET /uri-res/N2R?urn:sha1:")) << "by urn first";
}

TEST_F(DownloadsTest, HostsNamedInXAltBecomeSources)
{
    const QByteArray data = content(900 * 1024);
    TestHttpServer other(serving(data));
    // Answers its first request, naming the other host and a few that are not hosts at all, then
    // is busy for ten minutes.
    std::atomic<int> asked{0};
    // A well-known port of this host (another service) is never asked.
    const QByteArray alternates = "127.0.0.1:" + QByteArray::number(other.port()) + ", 999.1.1.1:5, x, 127.0.0.1:0, 127.0.0.1:25";
    TestHttpServer first([&](const QByteArray& request, const auto& write, const auto& stopping) {
        if (asked++ > 0) {
            write("HTTP/1.1 503 Busy\r\nRetry-After: 600\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        serving(data)(request, [&](const QByteArray& bytes) {
            write(bytes.startsWith("HTTP/1.1 206") ? bytes.left(bytes.size() - 2) + "X-Alt: " + alternates + "\r\n\r\n"
                                                    : bytes);
        }, stopping);
    });
    const Transfer t = transferOf(13, QStringLiteral("song.mp3"), data,
                                  {sourceAt(first)});
    manager.add(t);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
    EXPECT_FALSE(other.requests().isEmpty());
    const auto& sources = manager.find(13)->sources;
    EXPECT_TRUE(std::none_of(sources.begin(), sources.end(), [](const TransferSource& s) { return s.address.port < 1024; }));
}

TEST_F(DownloadsTest, ATricklingSourceGivesItsChunkToAFastOne)
{
    const QByteArray data = content(1024 * 1024);
    // Answers the range asked for, then sends one byte a second.
    TestHttpServer trickle([data](const QByteArray& request, const auto& write, const auto& stopping) {
        const auto range = requestedRange(request, data.size());
        if (!range)
            return;
        write(partialHead(*range, data.size()));
        for (qint64 sent = 0; sent < range->length() && !stopping(); ++sent) {
            write(data.mid(range->first + sent, 1));
            for (int i = 0; i < 20 && !stopping(); ++i)
                QThread::msleep(50);
        }
    });
    TestHttpServer fast(serving(data));
    manager.chunkDeadlineMs = 1500;
    const Transfer t = transferOf(14, QStringLiteral("song.mp3"), data,
                                  {sourceAt(trickle), sourceAt(fast)});
    manager.add(t);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
}

TEST_F(DownloadsTest, AnUnreachableSourceIsPushedAndServesOverTheConnectionItOpens)
{
    const QByteArray data = content(700 * 1024);
    TestHttpServer firewalled(serving(data));
    // The address the source gave takes no connections; its servent GUID is known.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    TransferSource source{HostAddress{(127u << 24) | 1u, deadPort}, 3, QStringLiteral("song.mp3")};
    source.serventGuid = QByteArray(16, '\x42');

    QList<std::pair<QByteArray, uint32_t>> pushes;
    QPointer<QTcpSocket> stranger;
    // The pushed host connects to us and says GIV; a connection to the test server stands in
    // for the one it opens. A connection nobody pushed for comes first and is closed.
    manager.requestPush = [&](const QByteArray& guid, uint32_t index) {
        pushes.push_back({guid, index});
        auto* socket = new QTcpSocket;
        QObject::connect(socket, &QTcpSocket::connected, socket, [&, socket, guid, index] {
            if (pushes.size() == 1) {
                stranger = new QTcpSocket;
                manager.takeGiv(GivLine{index, QByteArray(16, '\x17'), {}}, stranger);
            }
            manager.takeGiv(GivLine{index, guid, QStringLiteral("song.mp3")}, socket);
        });
        socket->connectToHost(QHostAddress::LocalHost, firewalled.port());
        return true;
    };
    manager.add(transferOf(16, QStringLiteral("song.mp3"), data, {source}));
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
    ASSERT_FALSE(pushes.isEmpty());
    for (const auto& [guid, index] : pushes) {
        EXPECT_EQ(guid, source.serventGuid);
        EXPECT_EQ(index, 3u);
    }
    waitUntil([&] { return stranger.isNull(); }, 2000);
    EXPECT_TRUE(stranger.isNull()) << "a connection no download pushed for is closed";
}

TEST_F(DownloadsTest, APushThatCouldNotGoOutYetGoesOutSoonAfter)
{
    // Downloads kept from the last run start before the network has an ultrapeer to send a push
    // through; once it has, the firewalled host is pushed within moments, not half a minute later.
    const QByteArray data = content(300 * 1024);
    TestHttpServer firewalled(serving(data));
    TransferSource source{HostAddress{(127u << 24) | 1u, 1}, 5, QStringLiteral("song.mp3")};
    source.serventGuid = QByteArray(16, '\x33');
    source.push = true;
    QElapsedTimer sinceStart;
    sinceStart.start();
    int refused = 0;
    manager.requestPush = [&](const QByteArray& guid, uint32_t index) {
        if (sinceStart.elapsed() < 1000) {
            ++refused;
            return false;
        }
        auto* socket = new QTcpSocket;
        QObject::connect(socket, &QTcpSocket::connected, socket, [&, socket, guid, index] {
            manager.takeGiv(GivLine{index, guid, {}}, socket);
        });
        socket->connectToHost(QHostAddress::LocalHost, firewalled.port());
        return true;
    };
    manager.add(transferOf(18, QStringLiteral("song.mp3"), data, {source}));
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 8000));
    EXPECT_GE(refused, 1);
    EXPECT_LE(refused, 2) << "a push that cannot go out is not retried every round";
}

TEST_F(DownloadsTest, AHostThatClosesWhenAskedForAnotherFileServesItOnANewConnection)
{
    // The host serves one file a connection: asked on the same connection for another file, it
    // closes without an answer. The next song then comes at once on a connection of its own.
    const QByteArray first = content(100 * 1024);
    const QByteArray second = content(90 * 1024);
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&host, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = host.nextPendingConnection();
        auto pending = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket, pending, answered] {
            *pending += socket->readAll();
            const qsizetype end = pending->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            if (std::exchange(*answered, true)) {
                socket->disconnectFromHost();
                return;
            }
            const QByteArray& data = pending->contains(urnOf(first)) ? first : second;
            const auto range = requestedRange(pending->left(end + 4), data.size());
            pending->clear();
            ASSERT_TRUE(range);
            socket->write(partialHead(*range, data.size()) + data.mid(range->first, range->length()));
        });
    });
    const HostAddress address{(127u << 24) | 1u, host.serverPort()};
    manager.add(
        transferOf(51, QStringLiteral("song1.mp3"), first, {{address, 1, QStringLiteral("song1.mp3")}}));
    manager.add(
        transferOf(52, QStringLiteral("song2.mp3"), second, {{address, 2, QStringLiteral("song2.mp3")}}));
    ASSERT_NO_FATAL_FAILURE(expectFinished(manager, 51, music, first, 5000));
    ASSERT_NO_FATAL_FAILURE(expectFinished(manager, 52, music, second, 5000));
}

TEST_F(DownloadsTest, AQueuedDownloadAsksAgainOnTheSameConnectionWhenTheSourceSays)
{
    const QByteArray data = content(600 * 1024);
    // A source with one connection's worth of patience: the first request is queued, the
    // requests after it on the same connection are served; a second connection is refused.
    QTcpServer source;
    ASSERT_TRUE(source.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QList<qint64> requestTimes;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&source, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = source.nextPendingConnection();
        if (++connections > 1) {
            socket->abort();
            return;
        }
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket, pending] {
            *pending += socket->readAll();
            qsizetype end;
            while ((end = pending->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray request = pending->left(end + 4);
                pending->remove(0, end + 4);
                requestTimes << clock.elapsed();
                if (requestTimes.size() == 1) {
                    EXPECT_TRUE(request.contains("X-Queue: 0.1")) << "the downloader says it can wait in a queue";
                    socket->write("HTTP/1.1 503 Queued\r\nX-Queue: position=2,length=3,pollMin=5,pollMax=8\r\n"
                                  "Content-Length: 6\r\n\r\nqueued");
                    continue;
                }
                const auto range = requestedRange(request, data.size());
                ASSERT_TRUE(range);
                socket->write(partialHead(*range, data.size()) + data.mid(range->first, range->length()));
            }
        });
    });
    const Transfer t = transferOf(17, QStringLiteral("song.mp3"), data,
                                  {{HostAddress{(127u << 24) | 1u, source.serverPort()}, 1, QStringLiteral("song.mp3")}});
    manager.add(t);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
    EXPECT_EQ(connections, 1);
    ASSERT_GE(requestTimes.size(), 2);
    EXPECT_GE(requestTimes[1] - requestTimes[0], 5000) << "not before pollMin";
    EXPECT_LE(requestTimes[1] - requestTimes[0], 8000) << "not after pollMax";
}

TEST_F(DownloadsTest, AQueueThatAsksToBePolledAtOnceIsNotStormed)
{
    const QByteArray data = content(600 * 1024);
    // A hostile source keeps every connection and answers every request with a queue place
    // that asks for the next request at once.
    KeepAliveServer hostile([](const QByteArray&) {
        return QByteArray("HTTP/1.1 503 Queued\r\nX-Queue: position=1,pollMin=0,pollMax=0\r\n"
                          "Content-Length: 0\r\n\r\n");
    });
    manager.add(
        transferOf(31, QStringLiteral("queued.mp3"), content(300 * 1024), {sourceOnPort(hostile.port())}));
    // Meanwhile another download from a good source goes through.
    TestHttpServer good(serving(data));
    manager.add(transferOf(32, QStringLiteral("probe.mp3"), data, {sourceAt(good)}));
    ASSERT_NO_FATAL_FAILURE(expectFinished(manager, 32, music, data, 20000));
    waitUntil([] { return false; }, 3000);
    EXPECT_GE(hostile.requests(), 1);
    EXPECT_LE(hostile.requests(), 2) << "no sooner than the floor, however soon the source asks";
}

TEST_F(DownloadsTest, TimeHeldBackByTheLimitIsNotASlowSource)
{
    // Each chunk takes about two seconds at this limit, longer than the deadline.
    const QByteArray data = content(600 * 1024);
    TestHttpServer source(serving(data));
    manager.chunkDeadlineMs = 1000;
    manager.setLimits(30, 128);
    const Transfer t = transferOf(15, QStringLiteral("song.mp3"), data,
                                  {sourceAt(source)});
    manager.add(t);
    waitUntil([&] { return lastState() == Transfer::Complete; }, 30000);
    ASSERT_EQ(lastState(), Transfer::Complete);
    EXPECT_EQ(source.requests().size(), 3) << "no chunk was given up as stalled and asked for again";
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const TransferFigures& f) {
        return f.state == Transfer::Receiving && f.received % Transfer::ChunkSize != 0;
    })) << "progress moves within a chunk";
}

TEST_F(DownloadsTest, AtMostMaxDownloadsRunAtOnce)
{
    const QByteArray data = content(1024 * 1024);
    TestHttpServer source(serving(data, false, 40));
    manager.setLimits(1, 0);
    for (int32_t id : {21, 22}) {
        Transfer t;
        t.id = id;
        t.name = QStringLiteral("song %1.mp3").arg(id);
        t.size = data.size();
        t.urn = urnOf(data);
        t.sources = {sourceAt(source)};
        manager.add(t);
    }
    bool overlapped = false;
    QObject::connect(&manager, &DownloadManager::changed, [&](const TransferFigures&) {
        int active = 0;
        for (const TransferFigures& f : manager.figures())
            active += f.hostsActive > 0 ? 1 : 0;
        overlapped = overlapped || active > 1;
    });
    waitUntil([&] {
        const auto all = manager.figures();
        return std::all_of(all.begin(), all.end(), [](const TransferFigures& f) { return f.state == Transfer::Complete; });
    }, 30000);
    for (const TransferFigures& f : manager.figures())
        EXPECT_EQ(f.state, Transfer::Complete);
    EXPECT_FALSE(overlapped);
}

TEST_F(DownloadsTest, PausingKeepsTheBytesOfChunksInFlightAcrossARestart)
{
    const QByteArray data = content(700 * 1024);
    TestHttpServer source(serving(data));
    const Transfer t = transferOf(31, QStringLiteral("song.mp3"), data, {sourceAt(source)});
    int64_t paused = 0;
    {
        DownloadManager first;
        first.setFolders(partials.path(), music.path());
        first.setLimits(30, 64);
        int64_t most = 0;
        QObject::connect(&first, &DownloadManager::changed,
                         [&](const TransferFigures& f) { most = std::max<int64_t>(most, f.received); });
        first.add(t);
        // Inside the second chunk, with bytes of it on disk.
        waitUntil([&] { return most > Transfer::ChunkSize + 20000; }, 20000);
        ASSERT_GT(most, Transfer::ChunkSize + 20000);
        first.pause(31);
        paused = first.figures().front().received;
        EXPECT_GE(paused, most) << "nothing that reached the disk is dropped";
    }
    DownloadManager second;
    QList<TransferFigures> seen;
    QObject::connect(&second, &DownloadManager::changed, [&](const TransferFigures& f) { seen << f; });
    second.setFolders(partials.path(), music.path());
    ASSERT_EQ(second.figures().size(), 1u);
    EXPECT_EQ(second.figures().front().received, paused) << "a restart keeps them too";
    const qsizetype asked = source.requests().size();
    second.resume(31);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(seen, music, data, 30000));
    for (const TransferFigures& f : seen)
        EXPECT_GE(f.received, paused);
    const auto resumedAt = requestedRange(source.requests().at(asked), data.size());
    ASSERT_TRUE(resumedAt);
    EXPECT_EQ(resumedAt->first, paused) << "the fetch goes on where the bytes end";
}

// Writes that a full disk refuses, for files whose path starts with prefix while armed.
struct FullDisk {
    QString prefix;
    std::shared_ptr<std::atomic<bool>> armed = std::make_shared<std::atomic<bool>>(true);

    DiskCalls::WriteAt writeAt() const
    {
        return [prefix = prefix, armed = armed](int fd, const void* bytes, size_t length, off_t offset) -> ssize_t {
            const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
            if (*armed && path.startsWith(prefix) && offset + off_t(length) > 100000) {
                errno = ENOSPC;
                return -1;
            }
            return ::pwrite(fd, bytes, length, offset);
        };
    }
};

TEST_F(DownloadsTest, AFullPartialsDiskFailsTheDownloadWithoutBlamingTheSourceUntilResumed)
{
    const QByteArray data = content(600 * 1024);
    TestHttpServer source(serving(data));
    FullDisk full{partials.path()};
    manager.disk.writeAt = full.writeAt();
    manager.add(transferOf(32, QStringLiteral("song.mp3"), data, {sourceAt(source)}));
    waitUntil([&] { return lastState() == Transfer::DiskFull; }, 15000);
    ASSERT_EQ(lastState(), Transfer::DiskFull);
    EXPECT_EQ(reports.last().hostsKnown, 1) << "the source is not to blame";
    EXPECT_TRUE(QDir(music.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const qsizetype asked = source.requests().size();
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(source.requests().size(), asked) << "a failed download waits for the user";

    *full.armed = false;
    manager.resume(32);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
}

TEST_F(DownloadsTest, AFullMusicDiskLeavesNothingThereKeepsThePartialAndResumes)
{
    const QByteArray data = content(600 * 1024);
    TestHttpServer source(serving(data));
    FullDisk full{music.path()};
    manager.disk.writeAt = full.writeAt();
    // As when the partials and the music live on different file systems.
    manager.disk.renameFile = [plain = DiskCalls().renameFile, from = partials.path()](const char* a, const char* b) {
        if (QFile::decodeName(a).startsWith(from)) {
            errno = EXDEV;
            return -1;
        }
        return plain(a, b);
    };
    manager.add(transferOf(33, QStringLiteral("song.mp3"), data, {sourceAt(source)}));
    waitUntil([&] { return lastState() == Transfer::DiskFull; }, 15000);
    ASSERT_EQ(lastState(), Transfer::DiskFull);
    EXPECT_TRUE(QDir(music.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no cut-off file";
    const QString partial = reports.last().partialPath;
    EXPECT_EQ(QFileInfo(partial).size(), data.size()) << "the whole partial is kept";

    *full.armed = false;
    manager.resume(33);
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 20000));
    EXPECT_EQ(QDir(music.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(QFile::exists(partial));
}

// A music folder that cannot be made fails the download the same way, with its own state.
TEST_F(DownloadsTest, AMusicFolderThatCannotBeMadeFailsTheDownload)
{
    const QByteArray data = content(300 * 1024);
    TestHttpServer source(serving(data));
    music.write(QStringLiteral("blocked"), "a file");
    manager.setFolders(partials.path(), music.file(QStringLiteral("blocked/inside")));
    manager.add(transferOf(34, QStringLiteral("song.mp3"), data, {sourceAt(source)}));
    waitUntil([&] { return lastState() == Transfer::NotWritable; }, 15000);
    ASSERT_EQ(lastState(), Transfer::NotWritable);
    EXPECT_EQ(QFileInfo(reports.last().partialPath).size(), data.size());
}

// A download without a free slot, or whose every source keeps it waiting, says it is queued.
TEST_F(DownloadsTest, DownloadsWaitingForASlotOrASourceSayTheyAreQueued)
{
    const QByteArray data = content(600 * 1024);
    TestHttpServer source(serving(data, false, 300));
    TestHttpServer busy([](const QByteArray&, const auto& write, const auto&) {
        write("HTTP/1.1 503 Busy\r\nRetry-After: 60\r\nContent-Length: 0\r\n\r\n");
    });
    manager.setLimits(1, 0);
    manager.add(transferOf(41, QStringLiteral("first.mp3"), data, {sourceAt(source)}));
    manager.add(transferOf(42, QStringLiteral("second.mp3"), data, {sourceAt(source)}));
    const auto queued = [&](int32_t id) {
        for (const TransferFigures& f : manager.figures())
            if (f.id == id)
                return f.queued;
        return false;
    };
    EXPECT_FALSE(queued(41));
    EXPECT_TRUE(queued(42)) << "no free slot";
    waitUntil([&] { return !queued(42); }, 20000);
    EXPECT_FALSE(queued(42)) << "its turn came";

    manager.setLimits(30, 0);
    manager.add(transferOf(43, QStringLiteral("third.mp3"), data, {sourceAt(busy)}));
    waitUntil([&] { return queued(43); }, 10000);
    EXPECT_TRUE(queued(43)) << "its only source is busy";
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const TransferFigures& f) {
        return f.id == 43 && f.queued;
    })) << "and it was reported so";
}

// A download whose every source proved wrong waits for a source; one found later finishes it.
TEST_F(DownloadsTest, ADownloadLeftWithoutSourcesGoesOnWhenNewOnesAreFound)
{
    const QByteArray data = content(300 * 1024);
    TestHttpServer bad(serving(data, true));
    TestHttpServer good(serving(data));
    const Transfer t = transferOf(44, QStringLiteral("song.mp3"), data, {sourceAt(bad)});
    manager.add(t);
    waitUntil([&] { return lastState() == Transfer::Failed; }, 15000);
    ASSERT_EQ(lastState(), Transfer::Failed);
    manager.addSources(t.urn, {sourceAt(good)});
    ASSERT_NO_FATAL_FAILURE(expectDelivered(reports, music, data, 15000));
}

// A source whose answers name a Tiger tree ("X-Thex-URI: path;root") and which serves thex at
// that path (none when thex is empty); of the ranges it is asked for, the one numbered
// wrongRange (from 0; -1 for none) comes with a wrong byte. A connection is closed after one answer.
TestHttpServer::Script servingTree(const QByteArray& data, const QByteArray& thex, const QByteArray& namedRoot,
                                   int wrongRange, int delayMs = 0)
{
    auto ranges = std::make_shared<std::atomic<int>>(0);
    return [=](const QByteArray& request, const auto& write, const auto&) {
        if (request.startsWith("GET /uri-res/N2X?")) {
            write("HTTP/1.1 200 OK\r\nContent-Type: application/dime\r\nContent-Length: " +
                  QByteArray::number(thex.size()) + "\r\n\r\n" + thex);
            return;
        }
        const auto range = requestedRange(request, data.size());
        if (!range)
            return;
        QByteArray body = data.mid(range->first, range->length());
        if ((*ranges)++ == wrongRange)
            body[body.size() / 2] = char(body[body.size() / 2] ^ 0x21);
        QByteArray head = partialHead(*range, data.size());
        if (!thex.isEmpty())
            head.insert(head.size() - 2, "X-Thex-URI: /uri-res/N2X?" + urnOf(data) + ';' + Base32Encode(namedRoot) + "\r\n");
        write(head);
        write(body);
        if (delayMs > 0)
            QThread::msleep(delayMs);
    };
}

qsizetype treeRequests(const TestHttpServer& server)
{
    const QList<QByteArray> all = server.requests();
    return std::count_if(all.begin(), all.end(), [](const QByteArray& r) { return r.startsWith("GET /uri-res/N2X?"); });
}

// With a Tiger tree whose root a hit gave, a source that sends one wrong chunk is found at that
// chunk, before the file's SHA-1 could tell, and banned; the file completes from a good source. A
// tree of any other root is not used (nor asked for, where its root is named), and the file's
// SHA-1 alone decides.
TEST(TigerTreeDownloads, AWrongChunkIsFoundAtThatChunkByTheFilesTree)
{
    const QByteArray data = content(2 * 1024 * 1024 + 5000);
    TigerTree tiger;
    tiger.add(data);
    const QByteArray root = tiger.root();
    const QByteArray thex = ThexTree::of(tiger, data.size(), 64 * 1024).encode();
    QByteArray other = data;
    other[7] = char(other[7] ^ 1);
    TigerTree otherTiger;
    otherTiger.add(other);
    const QByteArray forged = ThexTree::of(otherTiger, other.size(), 64 * 1024).encode();
    enum Server { Bad, Good };
    struct Case {
        const char* what;
        bool rootKnown;
        Server treeOn;       // the source that serves a tree
        QByteArray tree;     // what it serves
        QByteArray named;    // the root its answers name
        int wrongRange;      // of the bad source
        bool banned;         // the bad source is found out
        bool treeAsked;
    };
    const Case cases[] = {
        {"its first chunk wrong, the tree from the source itself", true, Bad, thex, root, 0, true, true},
        {"its second chunk wrong, after its tree came", true, Bad, thex, root, 1, true, true},
        {"the tree from a good source", true, Good, thex, root, 0, true, true},
        {"a tree of another root", true, Good, forged, root, -1, false, true},
        {"a tree named by another root", true, Good, forged, otherTiger.root(), -1, false, false},
        {"no root from a hit", false, Good, thex, root, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder partials;
        TestFolder music;
        DownloadManager manager;
        manager.setFolders(partials.path(), music.path());
        TestHttpServer bad(servingTree(data, c.treeOn == Bad ? c.tree : QByteArray(), c.named, c.wrongRange));
        // The good source is slower, so the bad one is asked for more than one run.
        TestHttpServer good(servingTree(data, c.treeOn == Good ? c.tree : QByteArray(), c.named, -1, 150));
        Transfer t = transferOf(60, QStringLiteral("song.mp3"), data, {sourceAt(bad), sourceAt(good)});
        if (c.rootKnown)
            t.tigerRoot = root;
        manager.add(t);
        ASSERT_NO_FATAL_FAILURE(expectFinished(manager, 60, music, data, 60000));
        const Transfer* done = manager.find(60);
        EXPECT_EQ(done->sources[0].banned, c.banned);
        EXPECT_FALSE(done->sources[1].banned);
        EXPECT_FALSE(done->checkFailed) << "the file passed its SHA-1 the first time";
        EXPECT_EQ(treeRequests(bad) + treeRequests(good) > 0, c.treeAsked);
        EXPECT_LE(treeRequests(bad) + treeRequests(good), 1) << "the tree is asked for once";
    }
}

// Chunks held before a restart were not seen arriving: once the tree comes they are read back
// and checked, and a wrong one among them is fetched again before the file's SHA-1 could tell.
// Chunks that arrive before the tree and after it are checked from the bytes as they came.
TEST(TigerTreeDownloads, ChunksHeldFromAnEarlierRunAreReadBackWhenTheTreeComes)
{
    const QByteArray data = content(int(4 * Transfer::ChunkSize + 5000));
    TigerTree tiger;
    tiger.add(data);
    const QByteArray thex = ThexTree::of(tiger, data.size(), 64 * 1024).encode();
    // The first three chunks on disk, the second of them wrong; the rest not written yet.
    QByteArray onDisk = data.left(3 * Transfer::ChunkSize);
    onDisk[int(Transfer::ChunkSize + 10)] = char(onDisk[int(Transfer::ChunkSize + 10)] ^ 0x33);
    onDisk += QByteArray(data.size() - onDisk.size(), '\0');
    TestFolder partials;
    TestFolder music;
    partials.write(QStringLiteral("61 - song.mp3"), onDisk);
    partials.write(QStringLiteral("tavrin-downloads.json"),
                   R"({"version": 1, "downloads": [{"id": 61, "name": "song.mp3", "size": )" +
                       QByteArray::number(data.size()) + R"(, "urn": ")" + urnOf(data) + R"(", "tiger": ")" +
                       Base32Encode(tiger.root()) +
                       R"(", "state": 1, "partial": "61 - song.mp3", "held": "Bw==", "sources": []}]})");
    TestHttpServer source(servingTree(data, thex, tiger.root(), -1));
    DownloadManager manager;
    manager.setFolders(partials.path(), music.path());
    ASSERT_TRUE(manager.find(61));
    manager.addSources(urnOf(data), {sourceAt(source)});
    ASSERT_NO_FATAL_FAILURE(expectFinished(manager, 61, music, data, 30000));
    const Transfer* done = manager.find(61);
    EXPECT_FALSE(done->checkFailed) << "the wrong chunk was found by the tree, not by the file's SHA-1";
    EXPECT_FALSE(done->sources[0].banned) << "the source did not send the wrong bytes";
    EXPECT_EQ(treeRequests(source), 1);
    const QList<QByteArray> asked = source.requests();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [&](const QByteArray& request) {
        const auto range = requestedRange(request, data.size());
        return range && range->first <= Transfer::ChunkSize && range->last >= 2 * Transfer::ChunkSize - 1;
    })) << "the wrong chunk was fetched again";
}

// After a file failed its check, one source at a time fetches it again; one that is then gone
// gives its turn to the next.
TEST_F(DownloadsTest, AfterAFailedCheckASourceThatIsGoneGivesWayToTheNext)
{
    const QByteArray data = content(600 * 1024);
    auto answers = std::make_shared<std::atomic<int>>(0);
    const auto wrong = serving(data, true);
    // Wrong bytes for its first two ranges, then it no longer has the file.
    TestHttpServer flaky([answers, wrong](const QByteArray& request, const auto& write, const auto& stopping) {
        if ((*answers)++ < 2)
            wrong(request, write, stopping);
        else
            write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
    TestHttpServer good(serving(data, false, 100));
    manager.add(transferOf(45, QStringLiteral("song.mp3"), data, {sourceAt(flaky), sourceAt(good)}));
    ASSERT_NO_FATAL_FAILURE(expectFinished(manager, 45, music, data, 40000));
    const Transfer* done = manager.find(45);
    EXPECT_TRUE(done->checkFailed) << "the wrong bytes were found by the file's check";
    EXPECT_TRUE(done->sources[0].banned);
}

TEST(DownloadState, AStateFileIsHeldToTheLimitsOfALiveDownload)
{
    TestFolder partials;
    TestFolder music;
    QJsonArray sources;
    for (int i = 0; i < 64536; ++i)
        sources.append(QJsonObject{{"address", QStringLiteral("127.0.0.1:%1").arg(i + 1)},
                                   {"index", 1},
                                   {"name", "song.mp3"}});
    // The same host again, under another name.
    sources.prepend(QJsonObject{{"address", "127.0.0.1:1"}, {"index", 2}, {"name", "again.mp3"}});
    // Paused: nothing is fetched from these made-up sources.
    const auto download = [&](int id, qint64 size) {
        return QJsonObject{{"id", id}, {"name", "song.mp3"}, {"size", size}, {"state", Transfer::Paused},
                           {"partial", QStringLiteral("%1 - song.mp3").arg(id)}, {"held", ""}, {"sources", sources}};
    };
    QFile state(partials.file(QStringLiteral("tavrin-downloads.json")));
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    state.write(QJsonDocument(QJsonObject{{"version", 1},
                                          {"downloads", QJsonArray{download(41, 1 << 20), download(42, qint64(1) << 40),
                                                                   download(43, Transfer::MaxSize + 1)}}})
                    .toJson(QJsonDocument::Compact));
    state.close();

    DownloadManager manager;
    manager.setFolders(partials.path(), music.path());
    const Transfer* kept = manager.find(41);
    ASSERT_TRUE(kept);
    EXPECT_EQ(int(kept->sources.size()), DownloadManager::MostSources);
    EXPECT_EQ(std::count_if(kept->sources.begin(), kept->sources.end(),
                            [](const TransferSource& s) { return s.address.port == 1; }),
              1)
        << "each host once";
    EXPECT_FALSE(manager.find(42)) << "no size a hit could not state";
    EXPECT_FALSE(manager.find(43));
    for (const QFileInfo& file : QDir(partials.path()).entryInfoList(QDir::Files))
        EXPECT_LE(file.size(), 16 * 1024 * 1024) << file.fileName().toStdString();
}

TEST(HttpHeads, QueuePlaces)
{
    struct Case {
        const char* value;
        int position, length, pollMin, pollMax;
    };
    for (const Case& c : {Case{"position=2,length=5,limit=4,pollMin=45,pollMax=120", 2, 5, 45, 120},
                          Case{" PollMax = 90 , POSITION=1", 1, 0, 30, 90},
                          Case{"pollMin=200", 0, 0, 200, 200},
                          Case{"position=x,pollMin=-3,garbage,=7", 0, 0, 30, 120},
                          Case{"", 0, 0, 30, 120}}) {
        const QueuePlace place = ParseQueue(c.value);
        EXPECT_EQ(place.position, c.position) << c.value;
        EXPECT_EQ(place.length, c.length) << c.value;
        EXPECT_EQ(place.pollMinSeconds, c.pollMin) << c.value;
        EXPECT_EQ(place.pollMaxSeconds, c.pollMax) << c.value;
    }
}

TEST(HttpHeads, TreePaths)
{
    const QByteArray root(24, 'k');
    const QByteArray named = Base32Encode(root);
    struct Case {
        QByteArray value;
        QByteArray known;
        QByteArray path;
    };
    const Case cases[] = {
        {"/uri-res/N2X?urn:sha1:ABC;" + named, root, "/uri-res/N2X?urn:sha1:ABC"},
        {" /uri-res/N2X?urn:sha1:ABC ; " + named.toLower(), root, "/uri-res/N2X?urn:sha1:ABC"},
        {"/uri-res/N2X?urn:sha1:ABC", root, "/uri-res/N2X?urn:sha1:ABC"},
        {"/uri-res/N2X?urn:sha1:ABC;" + Base32Encode(QByteArray(24, 'x')), root, ""}, // another root
        {"/uri-res/N2X?urn:sha1:ABC;not base32!", root, ""},
        {"/uri-res/N2X?urn:sha1:ABC;" + named, "", ""},        // no root known
        {"http://10.0.0.1:6346/tree;" + named, root, ""},      // another host
        {"/a b;" + named, root, ""},
        {"/a\x01b", root, ""},
        {"/" + QByteArray(600, 'a'), root, ""},
        {"", root, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseThexUri(c.value, c.known), c.path) << c.value.constData();
}

// The SHA-1s a source's answer names: plain or as a bitprint's half, in any case, several to a
// header; anything else is passed over.
TEST(HttpHeads, ContentUrns)
{
    const QByteArray sha1 = Base32Encode(QByteArray(20, 's'));
    const QByteArray other = Base32Encode(QByteArray(20, 'o'));
    const QByteArray tiger = Base32Encode(QByteArray(24, 't'));
    const QByteArray urn = "urn:sha1:" + sha1;
    struct Case {
        QByteArray value;
        QList<QByteArray> urns;
    };
    const Case cases[] = {
        {urn, {urn}},
        {" URN:SHA1:" + sha1.toLower() + " ", {urn}},
        {"urn:bitprint:" + sha1 + '.' + tiger, {urn}},
        {"urn:tree:tiger/:" + tiger + ", " + urn + ",urn:sha1:" + other, {urn, "urn:sha1:" + other}},
        {"urn:sha1:" + sha1.left(31), {}},       // too short
        {urn + 'A', {}},                         // too long
        {"urn:sha1:" + QByteArray(32, '1'), {}}, // not base32
        {"urn:bitprint:" + sha1 + tiger, {}},    // no dot
        {"urn:md5:" + sha1, {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSha1Urns(c.value), c.urns) << c.value.constData();
}

TEST(SafeNames, PeerNamesBecomePlainFileNames)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("../../x.mp3"), QStringLiteral("x.mp3")},
        {QStringLiteral("/etc/passwd.mp3"), QStringLiteral("passwd.mp3")},
        {QStringLiteral("a\\b\\c.mp3"), QStringLiteral("c.mp3")},
        {QString::fromUtf8("x\ny\0z.mp3", 9), QStringLiteral("xyz.mp3")},
        {QStringLiteral("..."), QStringLiteral("download")},
        {QStringLiteral(".hidden.mp3"), QStringLiteral("hidden.mp3")},
        {QString(10000, QLatin1Char('a')) + QStringLiteral(".mp3"), QString(196, QLatin1Char('a')) + QStringLiteral(".mp3")}};
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(SafeFileName(name), safe);
}

TEST(SafeNames, InvisibleCharactersThatChangeHowANameReadsAreRemoved)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("song\u202e3pm.exe"), QStringLiteral("song3pm.exe")},
        {QStringLiteral("a\u202ab\u202dc\u2066d\u2069e\u200ff\u200bg\ufeffh\u2028i.mp3"), QStringLiteral("abcdefghi.mp3")},
        {QStringLiteral("\u202e\u200e"), QStringLiteral("download")},
        {QStringLiteral("Caf\u00e9 \u65e5\u672c.mp3"), QStringLiteral("Caf\u00e9 \u65e5\u672c.mp3")}};
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(SafeFileName(name), safe);
        EXPECT_EQ(PlainName(name), safe == QStringLiteral("download") ? QString() : safe);
    }
}

TEST(SafeNames, ASafeNameStaysAsItIsWhenMadeSafeAgain)
{
    // A name kept in the state file is made safe again at each start: it must not move.
    const std::pair<QString, QString> cases[] = {
        {QString::fromUtf8("\0\0.\x10 song.mp3", 13), QStringLiteral("song.mp3")},
        {QStringLiteral(" . .. x.mp3"), QStringLiteral("x.mp3")},
        // Cut where a space ends the stem.
        {QString(MaxFileNameBytes - 1, QLatin1Char('a')) + QStringLiteral(" b"),
         QString(MaxFileNameBytes - 1, QLatin1Char('a'))},
        {QStringLiteral("Caf\u00e9 \u65e5\u672c.mp3"), QStringLiteral("Caf\u00e9 \u65e5\u672c.mp3")}};
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(SafeFileName(name), safe);
        EXPECT_EQ(SafeFileName(SafeFileName(name)), SafeFileName(name));
    }
}

TEST(SafeNames, LongNamesAreCutByBytesBetweenCharacters)
{
    const QString cjk = QString(90, QChar(0x65E5));
    const QString accented = QString(5000, QChar(0xE9));
    QString emoji;
    for (int i = 0; i < 100; ++i)
        emoji += QString::fromUcs4(U"\U0001F600", 1);
    QString combining;
    for (int i = 0; i < 100; ++i)
        combining += QStringLiteral("e\u0301");
    for (const QString& stem : {cjk, accented, emoji, combining, QString(300, QLatin1Char('a'))}) {
        const QString safe = SafeFileName(stem + QStringLiteral(".mp3"));
        const QByteArray bytes = QFile::encodeName(safe);
        EXPECT_LE(bytes.size(), MaxFileNameBytes);
        EXPECT_GT(bytes.size(), MaxFileNameBytes - 8) << "cut no shorter than a character needs";
        EXPECT_TRUE(safe.endsWith(QStringLiteral(".mp3")));
        EXPECT_TRUE(stem.startsWith(safe.chopped(4))) << "a start of the name";
        EXPECT_EQ(QString::fromUtf8(bytes), safe) << "whole characters only";
        EXPECT_FALSE(safe.chopped(4).endsWith(QLatin1Char('e')) && stem == combining) << "accents stay with their letter";
    }
}

TEST_F(DownloadsTest, NamesOfManyNonAsciiCharactersDownload)
{
    const QByteArray data = content(300 * 1024);
    TestHttpServer source(serving(data));
    const QString name = QString(90, QChar(0x65E5)) + QStringLiteral(".mp3");
    manager.add(transferOf(33, name, data, {sourceAt(source)}));
    ASSERT_NO_FATAL_FAILURE(expectFinished(manager, 33, music, data, 20000));
    EXPECT_LE(QFile::encodeName(manager.find(33)->finalName).size(), 255);
}

TEST_F(DownloadsTest, APartialFileThatCannotBeCreatedFailsTheDownload)
{
    const QByteArray data = content(300 * 1024);
    TestFolder partialsHere;
    DownloadManager blocked;
    blocked.setFolders(partialsHere.path(), music.path());
    // A folder stands where the partial file should be: not even root can open it as a file.
    ASSERT_TRUE(QDir().mkpath(partialsHere.file(QStringLiteral("34 - song.mp3"))));
    TestHttpServer source(serving(data));
    blocked.add(transferOf(34, QStringLiteral("song.mp3"), data, {sourceAt(source)}));
    waitUntil([&] { return blocked.find(34)->state == Transfer::NotWritable; }, 5000);
    EXPECT_EQ(blocked.find(34)->state, Transfer::NotWritable);
}

} // namespace

namespace {

// A burst of new downloads, as many magnet links at once bring, is written to the state file
// in one go rather than once per download; a pause is still written at once, and every download
// of the burst is in the file within a round of the scheduler.
TEST_F(DownloadsTest, ABurstOfNewDownloadsIsSavedInBatches)
{
    constexpr int kBurst = 400;
    int saves = 0;
    // The manager outlives this body and saves again as it ends: the counting goes with it.
    QObject counting;
    QObject::connect(&manager, &DownloadManager::stateSaved, &counting, [&] { ++saves; });
    for (int id = 1; id <= kBurst; ++id) {
        Transfer t;
        t.id = id;
        t.name = QStringLiteral("song %1.mp3").arg(id);
        t.urn = urnOf(QByteArray::number(id));
        manager.add(t); // by SHA-1 alone, waiting for sources
    }
    EXPECT_LE(saves, 1) << "the state file is not rewritten for each new download";
    waitUntil([&] { return saves > 0; }, 2000);
    ASSERT_GT(saves, 0);
    // The file is written off the thread the downloads run on, shortly after.
    const auto written = [&] {
        QFile state(partials.file(QStringLiteral("tavrin-downloads.json")));
        return state.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(state.readAll())["downloads"].toArray()
                   : QJsonArray();
    };
    waitUntil([&] { return written().size() == kBurst; }, 2000);
    EXPECT_EQ(written().size(), kBurst);
    const int before = saves;
    manager.pause(kBurst);
    EXPECT_EQ(saves, before + 1) << "a pause is written at once";
    waitUntil([&] { return written().last()["state"].toInt() == Transfer::Paused; }, 2000);
    EXPECT_EQ(written().last()["state"].toInt(), Transfer::Paused);
}

} // namespace

namespace {

// What each way a worker ends does to its source: a source known by its servent GUID is pushed
// when it cannot be reached, and failing ones are dropped after a few failures in a row.
TEST(SourcePolicies, AWorkersOutcomeDecidesItsSourcesNextTry)
{
    using Outcome = SourceWorker::Outcome;
    const QByteArray guid(16, '\x07');
    constexpr int kMost = SourcePolicy::MostFailures;
    struct Case {
        Outcome outcome;
        QByteArray guid;
        int failuresBefore;
        bool banned, push, byName;
        int failures;
        bool waits;
    };
    const Case cases[] = {
        {Outcome::Done, {}, 3, false, false, false, 0, false},
        {Outcome::Busy, {}, 0, false, false, false, 0, true},
        {Outcome::Gone, {}, 0, true, false, false, 0, false},
        {Outcome::BadData, {}, 0, true, false, false, 0, false},
        {Outcome::WrongFile, {}, 0, true, false, false, 0, false},
        {Outcome::UnknownUrn, {}, 0, false, false, true, 0, false},
        {Outcome::Unreachable, guid, 0, false, true, false, 0, false},
        {Outcome::Unreachable, {}, 0, false, false, false, 1, true},
        {Outcome::Failed, {}, 0, false, false, false, 1, true},
        {Outcome::Failed, {}, kMost - 1, true, false, false, kMost, true},
    };
    for (const Case& c : cases) {
        TransferSource source;
        source.serventGuid = c.guid;
        source.failures = c.failuresBefore;
        SourcePolicy::workerEnded(source, c.outcome, 5000);
        const std::string label = std::to_string(int(c.outcome)) + "/" + std::to_string(c.failuresBefore);
        EXPECT_EQ(source.banned, c.banned) << label;
        EXPECT_EQ(source.push, c.push) << label;
        EXPECT_EQ(source.byName, c.byName) << label;
        EXPECT_EQ(source.failures, c.failures) << label;
        EXPECT_EQ(source.retryAfterMs > 0, c.waits) << label;
    }
}

// After a failed check one source fetches the whole file, however it came to fetch: started by
// the scheduler or on a connection another download from the host handed over. Once it is
// banned, the next source takes its turn.
TEST(SourcePolicies, AfterAFailedCheckTheFirstSourceToFetchIsTheOnlyOne)
{
    Transfer t;
    t.sources.resize(3);
    EXPECT_TRUE(SourcePolicy::takesTurn(t, 1));
    EXPECT_TRUE(SourcePolicy::takesTurn(t, 2));
    EXPECT_EQ(t.exclusiveSource, -1) << "before a failed check every source fetches";
    t.checkFailed = true;
    EXPECT_TRUE(SourcePolicy::takesTurn(t, 2));
    EXPECT_EQ(t.exclusiveSource, 2);
    EXPECT_FALSE(SourcePolicy::takesTurn(t, 0));
    EXPECT_TRUE(SourcePolicy::takesTurn(t, 2));
    EXPECT_TRUE(SourcePolicy::toStart(t, 0) == std::vector<int>{2});
    t.sources[2].banned = true;
    EXPECT_TRUE(SourcePolicy::toStart(t, 0) == std::vector<int>{0});
    EXPECT_EQ(t.exclusiveSource, 0);
}

} // namespace
