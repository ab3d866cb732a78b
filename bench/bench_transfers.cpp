// SPDX-License-Identifier: GPL-3.0-or-later
// bench_transfers: download speed and the bandwidth limit on 127.0.0.1.
// 1. One tavrin-peer source: the engine's download against curl fetching the same file, and
//    against curl followed by sha1sum, since the engine's download ends with the file verified;
//    the engine checks each chunk against the file's Tiger tree too, as it does when a hit
//    gives the tree's root. Time and CPU time, the engine's against curl's and sha1sum's.
//    "bench_transfers one [rounds]" runs this case alone (best of 5 rounds unless told).
// 2. Sources limited to the same rate: two at once against one.
// 3. The bandwidth limit: the average rate over 20 seconds against the limit set.
// 4. An album from one tavrin-peer with its default upload slots (one per address): 16 files of
//    1 MiB against one file of 16 MiB, served directly and by push, as fast as loopback goes (the
//    files known by their SHA-1 alone, and with the Tiger root a hit gives, so each chunk is
//    checked against the file's tree) and at 4 MiB/s (with the root); and how soon a second file
//    from that host has its first chunk, asked for the moment the first is complete.
//    "bench_transfers album [rounds]" runs this case alone (best of 3 rounds unless told).

#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/transfer/downloadmanager.h"
#include "gnutella/transfer/httphead.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/resource.h>

namespace {

using namespace gnutella;

// Sleeps in the event loop (a busy loop would take a core from the source being measured).
void waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
}

// A server that hands out the descriptors of new connections instead of sockets.
class DescriptorServer final : public QTcpServer {
public:
    bool pending() const { return !m_descriptors.empty(); }
    qintptr take()
    {
        const qintptr d = m_descriptors.front();
        m_descriptors.erase(m_descriptors.begin());
        return d;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        m_descriptors.push_back(descriptor);
    }

private:
    std::vector<qintptr> m_descriptors;
};

// A source on its own thread that answers range requests at a fixed rate per connection.
class PacedSource final {
public:
    PacedSource(QByteArray data, qint64 bytesPerSecond) : m_data(std::move(data)), m_rate(bytesPerSecond)
    {
        m_thread = std::thread([this] { run(); });
        while (m_port == 0)
            QThread::msleep(5);
    }
    ~PacedSource()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    void run()
    {
        DescriptorServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        std::vector<std::thread> connections;
        while (!m_stop) {
            if (!server.waitForNewConnection(50))
                continue;
            while (server.pending()) {
                const qintptr descriptor = server.take();
                connections.emplace_back([this, descriptor] {
                    // Each connection's socket is made on the thread that serves it.
                    auto* socket = new QTcpSocket;
                    socket->setSocketDescriptor(descriptor);
                    serve(socket);
                });
            }
        }
        for (auto& t : connections)
            t.join();
    }
    void serve(QTcpSocket* socket)
    {
        while (!m_stop && socket->state() == QAbstractSocket::ConnectedState) {
            HttpHeadReader reader;
            HttpHead head;
            QByteArray rest;
            HttpHeadReader::Result result = HttpHeadReader::Result::NeedMore;
            while (!m_stop && result == HttpHeadReader::Result::NeedMore && socket->waitForReadyRead(100))
                result = reader.feed(socket->readAll(), head, rest);
            if (result != HttpHeadReader::Result::Complete)
                continue;
            const auto range = ParseRange(head.header("Range"), m_data.size());
            if (!range)
                break;
            socket->write("HTTP/1.1 206 Partial Content\r\nContent-Length: " + QByteArray::number(range->length()) +
                          "\r\nContent-Range: bytes " + QByteArray::number(range->first) + '-' +
                          QByteArray::number(range->last) + '/' + QByteArray::number(m_data.size()) + "\r\n\r\n");
            QElapsedTimer clock;
            clock.start();
            qint64 sent = 0;
            while (sent < range->length() && !m_stop) {
                const qint64 due = clock.elapsed() * m_rate / 1000 - sent;
                if (due <= 0) {
                    QThread::msleep(5);
                    continue;
                }
                const qint64 piece = std::min<qint64>(due, range->length() - sent);
                socket->write(m_data.mid(range->first + sent, piece));
                socket->waitForBytesWritten(100);
                sent += piece;
            }
        }
        socket->close();
        delete socket;
    }

    QByteArray m_data;
    qint64 m_rate;
    std::atomic<bool> m_stop{false};
    std::atomic<quint16> m_port{0};
    std::thread m_thread;
};

// The listening port a started tavrin-peer names in its first line. A peer that does not start
// ends the bench with its own words, where the rounds would each wait out their deadline.
quint16 peerPort(QProcess& peer, int waitMs)
{
    peer.waitForReadyRead(waitMs);
    const int port = QJsonDocument::fromJson(peer.readLine()).object().value("port").toInt();
    if (port <= 0) {
        std::fprintf(stderr, "tavrin-peer did not start: %s\n",
                     peer.readAllStandardError().constData());
        std::exit(1);
    }
    return quint16(port);
}

QByteArray urnOf(const QByteArray& bytes)
{
    return "urn:sha1:" + Base32Encode(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
}

// CPU seconds (user and system) of this process, or of its children that ended.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double held = 0;     // seconds until every byte was on disk
    double complete = 0; // seconds until the file was checked and moved to the music folder
    double cpu = 0;      // CPU seconds this process spent on it, every thread together
};

// Downloads one transfer to completion; with tigerRoot, each chunk is checked against the tree
// a source serves.
Timing download(const QByteArray& data, const std::vector<quint16>& ports, double limitKb = 0, int32_t id = 1,
                const QByteArray& tigerRoot = {})
{
    QTemporaryDir partials, music;
    DownloadManager manager;
    manager.setFolders(partials.path(), music.path());
    manager.setLimits(30, limitKb);
    Transfer t;
    t.id = id;
    t.name = QStringLiteral("bench.mp3");
    t.size = data.size();
    t.urn = urnOf(data);
    t.tigerRoot = tigerRoot;
    for (quint16 port : ports)
        t.sources.push_back({HostAddress{(127u << 24) | 1u, port}, 1, QStringLiteral("bench.mp3")});
    bool complete = false;
    Timing timing;
    QElapsedTimer clock;
    // Woken by the download's own news rather than by polling, whose wake-ups would count as the
    // engine's CPU time.
    QEventLoop loop;
    QObject::connect(&manager, &DownloadManager::changed, [&](const TransferFigures& f) {
        if (f.received == f.size && timing.held == 0)
            timing.held = clock.nsecsElapsed() / 1e9;
        if (f.state == Transfer::Complete && !complete) {
            complete = true;
            loop.quit();
        }
    });
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    clock.start();
    manager.add(t);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    if (!complete)
        loop.exec();
    timing.complete = clock.nsecsElapsed() / 1e9;
    timing.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    return timing;
}

// Files shared by one tavrin-peer ultrapeer, and a leaf of ours connected to it through which
// pushes reach it.
class AlbumHost final {
public:
    AlbumHost(const QString& peerProgram, const std::vector<QByteArray>& files)
    {
        for (size_t i = 0; i < files.size(); ++i) {
            QFile file(m_share.filePath(QStringLiteral("Album - Track %1.mp3").arg(i + 1)));
            file.open(QIODevice::WriteOnly);
            file.write(files[i]);
        }
        m_peer.start(peerProgram, {"--ultrapeer", "--listen", "127.0.0.1:0", "--share", m_share.path()});
        port = peerPort(m_peer, 60000);
        leaf.connectTo(HostAddress{(127u << 24) | 1u, port});
        waitUntil([&] { return leaf.nodeCount() == 1; }, 10000);
        // Its servent GUID, which a push names, comes with its hits.
        QObject::connect(
            &leaf, &NetworkEngine::hitReceived,
            [this](const QByteArray&, const QueryHitPayload& hit) { serventGuid = hit.serventGuid; });
        leaf.query(QStringLiteral("album track"));
        waitUntil([&] { return !serventGuid.isEmpty(); }, 10000);
    }
    ~AlbumHost()
    {
        m_peer.terminate();
        m_peer.waitForFinished(3000);
    }

    quint16 port = 0;
    QByteArray serventGuid;
    HostCache cache;
    NetworkEngine leaf{cache};

private:
    QTemporaryDir m_share;
    QProcess m_peer;
};

// Downloads from the album's host, directly or by push, into folders of its own.
class AlbumFetch final {
public:
    AlbumFetch(AlbumHost& host, bool pushed, double limitKb, bool withRoots)
        : m_host(host), m_pushed(pushed), m_withRoots(withRoots)
    {
        m_manager.setFolders(m_partials.path(), m_music.path());
        m_manager.setLimits(30, limitKb);
        m_manager.requestPush = [&host](const QByteArray& guid, uint32_t index) {
            return host.leaf.sendPush(guid, index);
        };
        host.leaf.givHandler = [this](const GivLine& giv, QTcpSocket* socket) {
            m_manager.takeGiv(giv, socket);
        };
        QObject::connect(&m_manager, &DownloadManager::changed, [this](const TransferFigures& f) {
            if (f.state == Transfer::Complete)
                m_complete.insert(f.id);
            if (f.received > 0)
                m_moving.insert(f.id);
        });
    }
    ~AlbumFetch() { m_host.leaf.givHandler = nullptr; }

    void add(const QByteArray& data, uint32_t index)
    {
        Transfer t;
        t.id = ++m_lastId;
        t.name = QStringLiteral("Track %1.mp3").arg(index);
        t.size = data.size();
        t.urn = urnOf(data);
        if (m_withRoots)
            t.tigerRoot = TigerTree::rootOf(data);
        TransferSource source{HostAddress{(127u << 24) | 1u, m_host.port}, index, t.name};
        source.serventGuid = m_host.serventGuid;
        source.push = m_pushed;
        t.sources.push_back(source);
        m_manager.add(t);
    }
    // Seconds until every download added is complete (at most limitSeconds).
    double untilComplete(double limitSeconds)
    {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return int(m_complete.size()) == m_lastId; }, int(limitSeconds * 1000));
        return clock.nsecsElapsed() / 1e9;
    }
    // Seconds until the last download added has its first chunk on disk (at most limitSeconds).
    double untilMoving(double limitSeconds)
    {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return m_moving.count(m_lastId) > 0; }, int(limitSeconds * 1000));
        return clock.nsecsElapsed() / 1e9;
    }

private:
    AlbumHost& m_host;
    bool m_pushed;
    bool m_withRoots;
    QTemporaryDir m_partials, m_music;
    DownloadManager m_manager;
    int m_lastId = 0;
    std::set<int32_t> m_complete;
    std::set<int32_t> m_moving;
};

void benchAlbum(const QString& peerProgram, int rounds)
{
    constexpr int kTracks = 16;
    constexpr double kLimitSeconds = 300;
    std::vector<QByteArray> files;
    for (int i = 0; i < kTracks; ++i) {
        QByteArray track(1024 * 1024, '\0');
        for (qsizetype b = 0; b < track.size(); b += 512)
            track[b] = char(i * 37 + b / 512);
        files.push_back(track);
    }
    QByteArray whole;
    for (const QByteArray& track : files)
        whole += track;
    whole[0] = '\x7F'; // a file of its own, not the tracks one after another
    files.push_back(whole);
    AlbumHost host(peerProgram, files);
    if (host.serventGuid.isEmpty()) {
        std::printf("album: the host did not come up\n");
        return;
    }
    // As fast as loopback goes, and over a link of 4 MiB/s (our download limit).
    const struct {
        double limitKb;
        bool withRoots;
    } cases[] = {{0, false}, {0, true}, {4096, true}};
    for (const auto [limitKb, withRoots] : cases) {
        for (const bool pushed : {false, true}) {
            // Best of the rounds, the single file and the album in turn.
            double single = 1e9, all = 1e9, second = 1e9;
            for (int round = 0; round < rounds; ++round) {
                // Any index the host has does for a push: the files are asked for by their SHA-1.
                AlbumFetch one(host, pushed, limitKb, withRoots);
                one.add(whole, kTracks + 1);
                single = std::min(single, one.untilComplete(kLimitSeconds));
                AlbumFetch album(host, pushed, limitKb, withRoots);
                for (int i = 0; i < kTracks; ++i)
                    album.add(files[size_t(i)], uint32_t(i + 1));
                all = std::min(all, album.untilComplete(kLimitSeconds));
                AlbumFetch twice(host, pushed, limitKb, withRoots);
                twice.add(files[0], 1);
                twice.untilComplete(kLimitSeconds);
                twice.add(files[1], 2);
                second = std::min(second, twice.untilMoving(60));
                twice.untilComplete(kLimitSeconds);
            }
            std::printf(
                "album %s, %s, %s, best of %d: 16 files of 1 MiB %.2f s, one of 16 MiB %.2f s: %.2fx\n",
                pushed ? "by push" : "directly", limitKb > 0 ? "at 4 MiB/s" : "unlimited",
                withRoots ? "Tiger roots" : "SHA-1 alone", rounds, all, single, all / single);
            std::printf(
                "  a second file from the host, asked for as the first completes: first chunk after %.3f s\n",
                second);
        }
    }
}

// One tavrin-peer source of big against curl, and against curl followed by sha1sum, best of
// the rounds, the engine's and curl's in turn.
void benchOneSource(const QString& peerProgram, const QByteArray& big, int rounds)
{
    QTemporaryDir share;
    {
        QFile file(share.filePath(QStringLiteral("Bench - File.mp3")));
        file.open(QIODevice::WriteOnly);
        file.write(big);
    }
    QProcess peer;
    peer.start(peerProgram, {"--ultrapeer", "--listen", "127.0.0.1:0", "--share", share.path()});
    const quint16 port = peerPort(peer, 30000);
    const QByteArray urn = urnOf(big);
    TigerTree tiger;
    tiger.add(big);
    const QByteArray tigerRoot = tiger.root();
    // curl's own timer (connection included, its start-up not) against the engine's, whose
    // clock starts when the download is added; curl once storing the file as a download does and
    // once throwing it away.
    double curlCpu = 0; // of the last curl
    const auto curlSeconds = [&](const QString& output) {
        const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        QProcess curl;
        curl.start(QStringLiteral("curl"), {"-s", "-o", output, "-w", "%{time_total}",
                                            QStringLiteral("http://127.0.0.1:%1/uri-res/N2R?%2").arg(port).arg(QString::fromLatin1(urn))});
        curl.waitForFinished(120000);
        curlCpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
        return curl.readAllStandardOutput().toDouble();
    };
    // sha1sum timed from its start to its exit, as a user would run it after curl.
    double sha1sumCpu = 0; // of the last sha1sum
    const auto sha1sumSeconds = [&](const QString& file) {
        const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer clock;
        clock.start();
        QProcess sha1sum;
        sha1sum.start(QStringLiteral("sha1sum"), {file});
        sha1sum.waitForFinished(120000);
        sha1sumCpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
        return clock.nsecsElapsed() / 1e9;
    };
    QTemporaryDir curlFolder;
    Timing best{1e9, 1e9, 1e9};
    double curlFile = 1e9;
    double curlNull = 1e9;
    double curlChecked = 1e9;
    double curlCheckedCpu = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const Timing timing = download(big, {port}, 0, 1, tigerRoot);
        best.held = std::min(best.held, timing.held);
        best.complete = std::min(best.complete, timing.complete);
        best.cpu = std::min(best.cpu, timing.cpu);
        const QString output = curlFolder.filePath(QStringLiteral("round%1.mp3").arg(round));
        const double fetched = curlSeconds(output);
        curlFile = std::min(curlFile, fetched);
        curlChecked = std::min(curlChecked, fetched + sha1sumSeconds(output));
        curlCheckedCpu = std::min(curlCheckedCpu, curlCpu + sha1sumCpu);
        QFile::remove(output);
        curlNull = std::min(curlNull, curlSeconds(QStringLiteral("/dev/null")));
    }
    const double mb = big.size() / 1048576.0;
    std::printf("one source, 64 MiB, best of %d: curl to a file %.0f MiB/s, to /dev/null %.0f MiB/s\n",
                rounds, mb / curlFile, mb / curlNull);
    std::printf("  tavrin, all bytes on disk: %.0f MiB/s: %.2f of curl to a file, %.2f of curl to /dev/null\n",
                mb / best.held, curlFile / best.held, curlNull / best.held);
    std::printf("  tavrin, each chunk checked against the Tiger tree, the file against its SHA-1, and moved: "
                "%.0f MiB/s: %.2f of curl to a file, %.2f of curl to /dev/null\n",
                mb / best.complete, curlFile / best.complete, curlNull / best.complete);
    std::printf("  curl to a file, then sha1sum of it: %.0f MiB/s; tavrin checked and moved: %.2f of it\n",
                mb / curlChecked, curlChecked / best.complete);
    std::printf("  CPU seconds, best of %d: tavrin %.3f, curl and sha1sum %.3f: %.2f of it\n", rounds,
                best.cpu, curlCheckedCpu, best.cpu / curlCheckedCpu);
    peer.terminate();
    peer.waitForFinished(3000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    if (argc > 1 && QByteArray(argv[1]) == "album") {
        benchAlbum(bin + QStringLiteral("/tavrin-peer"), argc > 2 ? std::max(1, atoi(argv[2])) : 3);
        return 0;
    }

    // 1. Against curl, one tavrin-peer source.
    QByteArray big(64 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); i += 4096)
        big[i] = char(i / 4096);
    if (argc > 1 && QByteArray(argv[1]) == "one") {
        benchOneSource(bin + QStringLiteral("/tavrin-peer"), big, argc > 2 ? std::max(1, atoi(argv[2])) : 5);
        return 0;
    }
    benchOneSource(bin + QStringLiteral("/tavrin-peer"), big, 5);

    // 2. Two sources at 2 MiB/s each against one.
    const QByteArray medium = big.left(16 * 1024 * 1024);
    PacedSource slowA(medium, 2 * 1024 * 1024);
    PacedSource slowB(medium, 2 * 1024 * 1024);
    const double single = download(medium, {slowA.port()}).complete;
    const double pair = download(medium, {slowA.port(), slowB.port()}, 0, 2).complete;
    std::printf("16 MiB from sources paced at 2 MiB/s: one %.2f s, two %.2f s: %.2fx\n", single, pair,
                single / pair);

    // 3. The bandwidth limit over about 20 seconds, from an unpaced source.
    const double limitKb = 512;
    const QByteArray twenty = big.left(qsizetype(limitKb * 1024 * 20));
    PacedSource fast(twenty, 200 * 1024 * 1024);
    const double seconds = download(twenty, {fast.port()}, limitKb, 3).complete;
    const double rate = twenty.size() / seconds / 1024;
    std::printf("limit %.0f KB/s: %.0f KB/s over %.1f s (%.1f%% off)\n", limitKb, rate, seconds,
                (rate - limitKb) / limitKb * 100);

    benchAlbum(bin + QStringLiteral("/tavrin-peer"), 3);
    return 0;
}
