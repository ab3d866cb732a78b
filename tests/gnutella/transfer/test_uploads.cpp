// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/transfer/downloadmanager.h"
#include "gnutella/transfer/httphead.h"
#include "gnutella/transfer/uploadsession.h"
#include "gnutella/transfer/uploadslots.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

using namespace gnutella;

struct Answer {
    HttpHead head;
    QByteArray body;
};

// A downloader's side of an upload connection.
class Downloader {
public:
    // from: the address the downloader's host has, one of 127.0.0.0/8.
    explicit Downloader(quint16 port, const QHostAddress& from = QHostAddress::LocalHost)
    {
        m_socket.bind(from);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

    void send(const QByteArray& requests) { m_socket.write(requests); }
    // The next answer; a HEAD answer has no body whatever its Content-Length says.
    std::optional<Answer> next(bool toHead = false)
    {
        HttpHeadReader reader;
        Answer answer;
        auto result = reader.feed(std::exchange(m_rest, {}), answer.head, m_rest);
        while (result == HttpHeadReader::Result::NeedMore && readMore())
            result = reader.feed(m_socket.readAll(), answer.head, m_rest);
        if (result != HttpHeadReader::Result::Complete)
            return std::nullopt;
        const qsizetype length = toHead ? 0 : answer.head.header("Content-Length").toLongLong();
        while (m_rest.size() < length && readMore())
            m_rest += m_socket.readAll();
        answer.body = m_rest.left(length);
        m_rest.remove(0, answer.body.size());
        return answer;
    }
    bool closed()
    {
        waitUntil([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, 3000);
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }
    void close() { m_socket.abort(); }

private:
    bool readMore()
    {
        waitUntil([&] { return m_socket.bytesAvailable() > 0 || m_socket.state() == QAbstractSocket::UnconnectedState; },
                  5000);
        return m_socket.bytesAvailable() > 0;
    }

    QTcpSocket m_socket;
    QByteArray m_rest;
};

QByteArray get(const QByteArray& target, const QByteArray& extra = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

struct UploadsTest : ::testing::Test {
    HostCache cache;
    TestFolder folder;
    NetworkEngine node{cache};
    QByteArray song;
    QByteArray urn;

    void SetUp() override
    {
        song = QByteArray(300 * 1024, '\0');
        for (qsizetype i = 0; i < song.size(); ++i)
            song[i] = char(i * 13 + i / 997);
        folder.write(QStringLiteral("Band - Song.mp3"), song);
        node.settings.ultrapeer = true;
        node.settings.sharedFolder = folder.path();
        node.rescanShares();
        ASSERT_TRUE(node.listen(QHostAddress::LocalHost, 0));
        urn = "/uri-res/N2R?" + SharedIndexUrn();
    }
    // Shares a file far larger than what the kernel buffers of a connection hold; its path.
    QByteArray shareBigFile()
    {
        folder.write(QStringLiteral("Big - File.mp3"), QByteArray(16 * 1024 * 1024, 'b'));
        node.rescanShares();
        for (int index = 1; index <= 2; ++index) {
            Downloader probe(node.listenPort());
            probe.send("HEAD /get/" + QByteArray::number(index) + "/x HTTP/1.1\r\n\r\n");
            const auto answer = probe.next(true);
            if (answer && answer->head.header("Content-Length") == QByteArray::number(16 * 1024 * 1024))
                return "/get/" + QByteArray::number(index) + "/Big%20-%20File.mp3";
        }
        return {};
    }
    QByteArray SharedIndexUrn()
    {
        // Asked through a HEAD by index, which names the urn in its answer.
        Downloader probe(node.listenPort());
        probe.send("HEAD /get/1/x HTTP/1.1\r\n\r\n");
        const auto answer = probe.next(true);
        return answer ? answer->head.header("X-Gnutella-Content-URN") : QByteArray();
    }
};

TEST_F(UploadsTest, RangesHeadsAndPipelinedRequestsOnOneConnection)
{
    ASSERT_TRUE(urn.contains("urn:sha1:"));
    Downloader d(node.listenPort());
    d.send(get(urn, "Range: bytes=0-99\r\n") + "HEAD " + urn + " HTTP/1.1\r\n\r\n" +
           get("/get/1/Band%20-%20Song.mp3", "Range: bytes=-10\r\n") + get(urn));
    auto first = d.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->head.status(), 206);
    EXPECT_EQ(first->head.header("Content-Range"), "bytes 0-99/307200");
    EXPECT_EQ(first->body, song.left(100));
    auto head = d.next(true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->head.status(), 200);
    EXPECT_EQ(head->head.header("Content-Length"), "307200");
    auto tail = d.next();
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->head.status(), 206);
    EXPECT_EQ(tail->body, song.right(10));
    auto whole = d.next();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->head.status(), 200);
    EXPECT_EQ(whole->body, song);
}

// The limit holds the bytes back, not the answers: each body arrives whole, and no sooner than
// the limit allows (what the bucket holds at the start, then the rate). How close the rate
// comes to the limit is measured in the benchmarks.
TEST_F(UploadsTest, TheBandwidthLimitHoldsEveryUploadTogetherBelowIt)
{
    node.setUploadLimit(200 * 1024);
    node.settings.uploadSlotsPerAddress = 3; // the two below and one more after the limit
    Downloader first(node.listenPort());
    Downloader second(node.listenPort());
    QElapsedTimer clock;
    clock.start();
    first.send(get(urn));
    second.send(get(urn));
    const auto a = first.next();
    const auto b = second.next();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->body, song);
    EXPECT_EQ(b->body, song);
    // 600 KiB at 200 KiB/s, of which 50 KiB may go at once.
    EXPECT_GE(clock.elapsed(), 2600);

    node.setUploadLimit(0);
    Downloader free(node.listenPort());
    free.send(get(urn));
    const auto c = free.next();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->body, song);
}

TEST_F(UploadsTest, ASharedFolderTakenAwayIsNoLongerServed)
{
    node.settings.sharedFolder.clear();
    node.rescanShares();
    Downloader d(node.listenPort());
    d.send(get(urn) + get("/get/1/Band%20-%20Song.mp3"));
    for (int i = 0; i < 2; ++i) {
        const auto answer = d.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->head.status(), 404);
    }
}

TEST_F(UploadsTest, ABackgroundScanSharesNewFilesAndNeverAFolderTakenAwayMeanwhile)
{
    folder.write(QStringLiteral("New - Tune.mp3"), song.left(1000));
    node.rescanSharesInBackground();
    EXPECT_TRUE(node.scanningShares());
    waitUntil([&] { return !node.scanningShares(); });
    Downloader d(node.listenPort());
    d.send(get("/get/2/New%20-%20Tune.mp3") + get("/get/1/Band%20-%20Song.mp3", "Range: bytes=0-9\r\n"));
    const auto tune = d.next();
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->body, song.left(1000));
    const auto old = d.next();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->body, song.left(10)) << "the file shared before keeps its index";

    folder.write(QStringLiteral("Later - Tune.mp3"), song.left(2000));
    node.rescanSharesInBackground();
    node.settings.sharedFolder.clear();
    node.rescanSharesInBackground();
    waitUntil([&] { return !node.scanningShares(); });
    d.send(get(urn) + get("/get/3/Later%20-%20Tune.mp3"));
    for (int i = 0; i < 2; ++i) {
        const auto answer = d.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->head.status(), 404);
    }
}

TEST_F(UploadsTest, RefusalsSayWhy)
{
    struct Case {
        QByteArray request;
        int status;
        bool closes;
    };
    for (const Case& c : {Case{get("/uri-res/N2R?urn:sha1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), 404, false},
                          Case{get("/get/99/none.mp3"), 404, false},
                          Case{get(urn, "Range: bytes=400000-400010\r\n"), 416, false},
                          Case{"GET /no-version\r\n\r\n", 400, true},
                          Case{get(urn, "Connection: close\r\nRange: bytes=0-0\r\n"), 206, true}}) {
        Downloader d(node.listenPort());
        d.send(c.request);
        const auto answer = d.next();
        ASSERT_TRUE(answer) << c.request.constData();
        EXPECT_EQ(answer->head.status(), c.status) << c.request.constData();
        if (c.closes) {
            EXPECT_TRUE(d.closed()) << c.request.constData();
        }
    }
}

TEST_F(UploadsTest, WhenEverySlotIsTakenDownloadersThatCanWaitAreQueued)
{
    node.settings.uploadSlots = 1;
    node.settings.queuePollMinSeconds = 2;
    node.settings.queuePollMaxSeconds = 5;
    Downloader holder(node.listenPort());
    holder.send(get(urn, "Range: bytes=0-9\r\n"));
    ASSERT_TRUE(holder.next());

    Downloader impatient(node.listenPort());
    impatient.send(get(urn, "Range: bytes=0-9\r\n"));
    auto busy = impatient.next();
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->head.status(), 503);
    EXPECT_EQ(busy->head.header("Retry-After"), "30");
    EXPECT_TRUE(busy->head.header("X-Queue").isEmpty());

    const QByteArray queued = get(urn, "Range: bytes=10-19\r\nX-Queue: 0.1\r\n");
    Downloader patient(node.listenPort());
    patient.send(queued);
    auto place = patient.next();
    ASSERT_TRUE(place);
    EXPECT_EQ(place->head.status(), 503);
    EXPECT_EQ(place->head.header("X-Queue"), "position=1,length=1,limit=1,pollMin=2,pollMax=5");

    Downloader flooder(node.listenPort());
    flooder.send(queued);
    auto second = flooder.next();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->head.header("X-Queue").startsWith("position=2,length=2,"));
    flooder.send(queued);
    EXPECT_TRUE(flooder.closed()) << "asking again at once loses the place";

    // The slot comes free; a newcomer does not jump the line, the one waiting gets it.
    holder.close();
    impatient.send(get(urn, "Range: bytes=0-9\r\n"));
    auto stillBusy = impatient.next();
    ASSERT_TRUE(stillBusy);
    EXPECT_EQ(stillBusy->head.status(), 503);
    waitUntil([] { return false; }, 2100);
    patient.send(queued);
    auto served = patient.next();
    ASSERT_TRUE(served);
    EXPECT_EQ(served->head.status(), 206);
    EXPECT_EQ(served->body, song.mid(10, 10));
}

// A downloader that reads nothing, or next to nothing: its side of the connection takes few
// bytes at a time.
std::unique_ptr<QTcpSocket> stingyReader(quint16 port, const QHostAddress& from = QHostAddress::LocalHost)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(from);
    socket->setReadBufferSize(16);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    socket->connectToHost(QHostAddress::LocalHost, port);
    socket->waitForConnected(5000);
    return socket;
}

using Readers = std::vector<std::unique_ptr<QTcpSocket>>;

// The status line each reader's answer begins with.
QList<QByteArray> statusLinesOf(const Readers& readers)
{
    QList<QByteArray> statusLines;
    for (const auto& reader : readers) {
        waitUntil([&] { return reader->bytesAvailable() >= 12; }, 5000);
        statusLines << reader->read(12);
    }
    return statusLines;
}

// Each reader takes a byte every tenth of a second for ms.
void readStingily(const Readers& readers, int ms)
{
    QElapsedTimer sinceRead;
    sinceRead.start();
    waitUntil([&] {
        if (sinceRead.elapsed() >= 100) {
            sinceRead.restart();
            for (const auto& reader : readers)
                reader->read(1);
        }
        return false;
    }, ms);
}

// The most any of the node's connections has waiting to be sent.
qint64 mostUnsent(const QObject& node)
{
    qint64 most = 0;
    for (const QTcpSocket* socket : node.findChildren<QTcpSocket*>())
        most = std::max(most, socket->bytesToWrite());
    return most;
}

TEST_F(UploadsTest, ADownloaderThatNeverReadsCannotPileUpAnswers)
{
    const auto attacker = stingyReader(node.listenPort());
    const QByteArray requests = ("HEAD " + urn + " HTTP/1.1\r\n\r\n").repeated(100);
    qint64 most = 0;
    for (int i = 0; i < 200; ++i) {
        attacker->write(requests);
        waitUntil([] { return false; }, 10);
        most = std::max(most, mostUnsent(node));
    }
    EXPECT_LE(most, 64 * 1024) << "answers wait for the downloader to read, not in memory";
    // A downloader that reads is served meanwhile.
    Downloader probe(node.listenPort());
    probe.send(get(urn));
    attacker->write(requests);
    const auto answer = probe.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->head.status(), 200);
    EXPECT_EQ(answer->body, song);
}

TEST_F(UploadsTest, SlowReadersLoseTheirSlotAndOneAddressHoldsOne)
{
    node.settings.uploadRateWindowMilliseconds = 1000;
    const QByteArray big = shareBigFile();
    ASSERT_FALSE(big.isEmpty());

    // Four downloaders from one address that each read a byte now and then.
    Readers slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(stingyReader(node.listenPort()));
        slow.back()->write(get(big));
    }
    const QList<QByteArray> statusLines = statusLinesOf(slow);
    EXPECT_EQ(statusLines.count("HTTP/1.1 200"), 1) << "one slot for the address, though four are free";
    EXPECT_EQ(statusLines.count("HTTP/1.1 503"), 3);

    // The one served reads a byte now and then: it loses its slot, and a good downloader is served.
    readStingily(slow, 3000);
    // A good downloader on another host.
    Downloader probe(node.listenPort(), QHostAddress(QStringLiteral("127.0.0.2")));
    probe.send(get(urn));
    const auto answer = probe.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->head.status(), 200);
    EXPECT_EQ(answer->body, song);
    // What reached the slow reader before it was cut off is a small part of the file.
    const int served = int(statusLines.indexOf("HTTP/1.1 200"));
    ASSERT_GE(served, 0);
    QTcpSocket& reader = *slow[size_t(served)];
    reader.setReadBufferSize(0);
    qint64 received = 0;
    waitUntil([&] {
        received += reader.readAll().size();
        return reader.state() == QAbstractSocket::UnconnectedState;
    }, 5000);
    EXPECT_EQ(reader.state(), QAbstractSocket::UnconnectedState) << "the slow upload was dropped";
    EXPECT_LT(received, 8 * 1024 * 1024);
}

TEST_F(UploadsTest, SlowReadersThatReconnectDoNotKeepAPlainDownloaderOffTheSlots)
{
    node.settings.uploadSlots = 4;
    node.settings.uploadRateWindowMilliseconds = 2000;
    const QByteArray bigTarget = shareBigFile();
    ASSERT_FALSE(bigTarget.isEmpty());
    const QList<QHostAddress> hosts{QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("127.0.0.3")),
                                    QHostAddress(QStringLiteral("127.0.0.4")), QHostAddress(QStringLiteral("127.0.0.5"))};
    // Four readers from four addresses that take a byte now and then hold every slot.
    Readers slow;
    for (const QHostAddress& host : hosts) {
        slow.push_back(stingyReader(node.listenPort(), host));
        slow.back()->write(get(bigTarget));
    }
    EXPECT_EQ(statusLinesOf(slow).count("HTTP/1.1 200"), 4);
    // They are judged by what they take, not by what the kernels' buffers absorbed at first: cut
    // off after a window of 2 s. A loaded machine may still be filling those buffers after the
    // settling time, so the first window can pass them; the second cannot. Half a window after
    // it, what is left to read is only what the buffers held; a reader still served would read
    // the whole file from then on.
    readStingily(slow, 5000);
    for (const auto& reader : slow) {
        reader->setReadBufferSize(0);
        qint64 received = 0;
        waitUntil([&] {
            received += reader->readAll().size();
            return reader->state() == QAbstractSocket::UnconnectedState;
        }, 5000);
        EXPECT_EQ(reader->state(), QAbstractSocket::UnconnectedState) << "the slow upload was dropped";
        EXPECT_LT(received, 8 * 1024 * 1024);
    }

    // They come straight back; their addresses rest, and a downloader that cannot wait is served.
    Readers again;
    for (const QHostAddress& host : hosts) {
        again.push_back(stingyReader(node.listenPort(), host));
        again.back()->write(get(bigTarget));
    }
    EXPECT_EQ(statusLinesOf(again).count("HTTP/1.1 503"), 4);
    Downloader plain(node.listenPort());
    plain.send(get(urn));
    const auto answer = plain.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->head.status(), 200);
    EXPECT_EQ(answer->body, song);
}

TEST(UploadSessionServed, OnlyAnswersCarryingBytesOfAFileCount)
{
    // What takes a push off its limits: a connection that was sent bytes of a shared file, not
    // one that only asked about one.
    TestFolder folder;
    folder.write(QStringLiteral("Band - Song.mp3"), QByteArray(3000, 's'));
    SharedIndex shares;
    shares.scan(folder.path());
    ASSERT_EQ(shares.files().size(), 1u);
    const QByteArray file = "/get/" + QByteArray::number(shares.files()[0].index) + "/Band%20-%20Song.mp3";
    const QByteArray tree = "/uri-res/N2X?" + shares.files()[0].sha1Urn;
    struct Case {
        const char* what;
        QByteArray request;
        int slotCount;
        bool served;
    };
    for (const Case& c :
         {Case{"a HEAD", "HEAD " + file + " HTTP/1.1\r\n\r\n", 1, false},
          Case{"a range past the end", get(file, "Range: bytes=5000-\r\n"), 1, false},
          Case{"no free slot", get(file), 0, false}, Case{"the file's tree", get(tree), 1, false},
          Case{"a file we do not share", get("/get/999/x"), 1, false},
          Case{"one byte", get(file, "Range: bytes=0-0\r\n"), 1, true},
          Case{"the whole file", get(file), 1, true}}) {
        QTcpServer node;
        ASSERT_TRUE(node.listen(QHostAddress::LocalHost, 0));
        Downloader d(node.serverPort());
        waitUntil([&] { return node.hasPendingConnections(); });
        ASSERT_TRUE(node.hasPendingConnections()) << c.what;
        UploadSlots uploadSlots(c.slotCount);
        UploadSession::Settings settings;
        settings.uploadSlots = &uploadSlots;
        UploadSession session(node.nextPendingConnection(), shares, settings);
        int served = 0;
        QObject::connect(&session, &UploadSession::served, [&] { ++served; });
        d.send(c.request + c.request);
        EXPECT_TRUE(d.next(c.request.startsWith("HEAD"))) << c.what;
        EXPECT_TRUE(d.next(c.request.startsWith("HEAD"))) << c.what;
        EXPECT_EQ(served, c.served ? 1 : 0) << c.what << ": once a connection at most";
    }
}

TEST(UploadSlotLine, ThoseInLineWhoMayNotTakeASlotDoNotKeepItFromOthers)
{
    constexpr uint32_t kAlbum = 0x0A000001, kOther = 0x0A000002, kSlow = 0x0A000003;
    UploadSlots uploads(2);
    int album1 = 0, album2 = 0, album3 = 0, other = 0, slow = 0, late = 0;
    // A host that lost a slot for slowness rests; one holding its one slot waits with more.
    ASSERT_TRUE(uploads.take(&slow, kSlow));
    uploads.takeBackForSlowness(&slow);
    ASSERT_TRUE(uploads.take(&album1, kAlbum));
    for (auto* waiting : {&album2, &album3}) {
        EXPECT_FALSE(uploads.take(waiting, kAlbum));
        EXPECT_GT(uploads.wait(waiting, kAlbum), 0);
    }
    EXPECT_FALSE(uploads.take(&slow, kSlow));
    EXPECT_GT(uploads.wait(&slow, kSlow), 0);
    // Three wait in line, none of whom may take the free slot: another host does.
    EXPECT_TRUE(uploads.take(&other, kOther));
    // Once the album's slot is free, the first of its connections in line takes it.
    uploads.give(&album1);
    EXPECT_FALSE(uploads.take(&album3, kAlbum)) << "the one ahead in line comes first";
    EXPECT_FALSE(uploads.take(&late, kOther)) << "that host holds its one slot";
    EXPECT_TRUE(uploads.take(&album2, kAlbum));
}

TEST_F(UploadsTest, TheFilesTigerTreeIsServedWhereItsAnswersSay)
{
    Downloader d(node.listenPort());
    d.send(get(urn, "Range: bytes=0-9\r\n"));
    const auto answer = d.next();
    ASSERT_TRUE(answer);
    const QByteArray thexUri = answer->head.header("X-Thex-URI");
    ASSERT_TRUE(thexUri.startsWith("/uri-res/N2X?urn:sha1:")) << thexUri.constData();
    EXPECT_TRUE(thexUri.endsWith(';' + Base32Encode(TigerTree::rootOf(song))));

    d.send("HEAD " + thexUri + " HTTP/1.1\r\n\r\n" + get(thexUri));
    const auto head = d.next(true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->head.status(), 200);
    const auto tree = d.next();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->head.header("Content-Type"), "application/dime");
    const auto thex = ThexTree::decode(tree->body);
    ASSERT_TRUE(thex);
    EXPECT_EQ(thex->root(), TigerTree::rootOf(song));
    EXPECT_EQ(thex->fileSize, song.size());
    ASSERT_EQ(thex->span(), 64 * 1024);
    // Each 64 KiB of the file is checked on its own: one wrong byte shows in its span only.
    QByteArray wrong = song;
    wrong[3 * 64 * 1024 + 5] = char(wrong[3 * 64 * 1024 + 5] + 1);
    const QList<QByteArray> row = thex->row();
    ASSERT_EQ(row.size(), 5);
    for (int i = 0; i < row.size(); ++i) {
        EXPECT_EQ(TigerTree::rootOf(song.mid(i * thex->span(), thex->span())), row[i]) << i;
        EXPECT_EQ(TigerTree::rootOf(wrong.mid(i * thex->span(), thex->span())) == row[i], i != 3) << i;
    }

    d.send(get("/uri-res/N2X?urn:sha1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    const auto missing = d.next();
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->head.status(), 404);
}

// A download from a node's uploads takes the tree the node names, on the download's own
// connection, and checks each chunk against it: a chunk that changed on disk after the file was
// shared is found at that chunk, and the file completes from another node.
TEST_F(UploadsTest, ADownloadChecksEachChunkAgainstTheTreeItsSourceServes)
{
    QByteArray longSong(2 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < longSong.size(); ++i)
        longSong[i] = char(i * 31 + i / 4099);
    folder.write(QStringLiteral("Band - Long.mp3"), longSong);
    node.rescanShares();
    TestFolder otherFolder;
    otherFolder.write(QStringLiteral("Long.mp3"), longSong);
    HostCache otherCache;
    NetworkEngine other{otherCache};
    other.settings.ultrapeer = true;
    other.settings.sharedFolder = otherFolder.path();
    other.rescanShares();
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    QByteArray changed = longSong;
    const qsizetype inChunk3 = qsizetype(3 * Transfer::ChunkSize + 100);
    changed[inChunk3] = char(changed[inChunk3] ^ 1);
    folder.write(QStringLiteral("Band - Long.mp3"), changed);

    TestFolder partials;
    TestFolder music;
    DownloadManager manager;
    manager.setFolders(partials.path(), music.path());
    const auto at = [](quint16 port) {
        return TransferSource{HostAddress{(127u << 24) | 1u, port}, 0, QStringLiteral("Long.mp3")};
    };
    Transfer t;
    t.id = 1;
    t.name = QStringLiteral("Long.mp3");
    t.size = longSong.size();
    t.urn = "urn:sha1:" + Base32Encode(QCryptographicHash::hash(longSong, QCryptographicHash::Sha1));
    t.tigerRoot = TigerTree::rootOf(longSong);
    t.sources = {at(node.listenPort())};
    manager.add(t);
    waitUntil([&] { return manager.find(1)->sources[0].banned; }, 30000);
    const Transfer* seen = manager.find(1);
    ASSERT_TRUE(seen->sources[0].banned);
    EXPECT_NE(seen->chunks[3], 2) << "the changed chunk is fetched again";
    EXPECT_NE(seen->chunks.back(), 2) << "found before the file was whole";
    // Chunks of the banned source whose roots were still being hashed go with it, so which of
    // the chunks before the changed one stay held depends on how far the hashers had come; the
    // file passing its SHA-1 at the first try below shows that no changed byte was kept.

    manager.addSources(t.urn, {at(other.listenPort())});
    waitUntil([&] { return manager.find(1)->state == Transfer::Complete; }, 30000);
    const Transfer* done = manager.find(1);
    ASSERT_EQ(done->state, Transfer::Complete);
    EXPECT_FALSE(done->checkFailed) << "the file passed its SHA-1 the first time";
    QFile file(music.file(done->finalName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), longSong);
}

} // namespace
