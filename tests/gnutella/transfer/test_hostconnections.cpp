// Several downloads from one host: the connection that served one file asks for the next at once,
// direct or pushed, instead of each file waiting its turn in the host's queue.

#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/base32.h"
#include "gnutella/transfer/downloadmanager.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

using namespace gnutella;

constexpr int kSongs = 13;
constexpr int kSongBytes = 120 * 1024;

QByteArray songBytes(int seed)
{
    QByteArray bytes(kSongBytes, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * (seed + 3) + i / 1009);
    return bytes;
}

// A node sharing an album, one upload slot per address as it has by default, and a downloader.
struct AlbumFromOneHost : ::testing::Test {
    HostCache cache;
    TestFolder shared;
    NetworkEngine node{cache};
    TestFolder partials;
    TestFolder music;
    DownloadManager manager;
    QList<QByteArray> songs;

    void SetUp() override
    {
        for (int i = 0; i < kSongs; ++i) {
            songs << songBytes(i);
            shared.write(QStringLiteral("Band - Song %1.mp3").arg(i + 1, 2, 10, QLatin1Char('0')),
                         songs.last());
        }
        node.settings.ultrapeer = true;
        node.settings.sharedFolder = shared.path();
        node.rescanShares();
        ASSERT_TRUE(node.listen(QHostAddress::LocalHost, 0));
        ASSERT_EQ(node.settings.uploadSlotsPerAddress, 1);
        manager.setFolders(partials.path(), music.path());
    }
    // Every song as a download whose one source is the node, known as source is.
    void addAlbum(const TransferSource& source)
    {
        for (int i = 0; i < kSongs; ++i) {
            Transfer t;
            t.id = i + 1;
            t.name = QStringLiteral("Song %1.mp3").arg(i + 1);
            t.size = songs[i].size();
            t.urn = "urn:sha1:" + Base32Encode(QCryptographicHash::hash(songs[i], QCryptographicHash::Sha1));
            t.sources = {source};
            manager.add(t);
        }
    }
    // Waits at most milliseconds for the whole album; each song must then be in the music folder.
    void expectAlbum(int milliseconds)
    {
        const auto complete = [&] {
            for (int i = 1; i <= kSongs; ++i)
                if (manager.find(i)->state != Transfer::Complete)
                    return false;
            return true;
        };
        waitUntil(complete, milliseconds);
        for (int i = 1; i <= kSongs; ++i) {
            const Transfer* t = manager.find(i);
            ASSERT_EQ(t->state, Transfer::Complete) << "song " << i << " of " << kSongs;
            QFile file(music.file(t->finalName));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), songs[i - 1]);
        }
    }
};

TEST_F(AlbumFromOneHost, ComesOverTheConnectionOfTheFirstSongWithoutQueueing)
{
    // The node's queue asks to be polled every 10 s: a song that waited there even once would
    // take longer than the whole album may.
    addAlbum({HostAddress{(127u << 24) | 1u, node.listenPort()}, 1, QStringLiteral("Song.mp3")});
    ASSERT_NO_FATAL_FAILURE(expectAlbum(8000));
}

TEST_F(AlbumFromOneHost, FromAFirewalledHostComesThroughOnePush)
{
    // The host cannot be dialled; a push makes it connect to us, which a connection to its
    // listening port with the GIV taken stands in for here.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    TransferSource source{HostAddress{(127u << 24) | 1u, closed.serverPort()}, 1, QStringLiteral("Song.mp3")};
    closed.close();
    source.serventGuid = QByteArray(16, '\x5C');
    source.push = true;
    int pushes = 0;
    manager.requestPush = [&](const QByteArray& guid, uint32_t index) {
        ++pushes;
        auto* socket = new QTcpSocket;
        QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket, guid, index] {
            manager.takeGiv(GivLine{index, guid, {}}, socket);
        });
        socket->connectToHost(QHostAddress::LocalHost, node.listenPort());
        return true;
    };
    addAlbum(source);
    ASSERT_NO_FATAL_FAILURE(expectAlbum(8000));
    EXPECT_EQ(pushes, 1) << "one push, one connection, every song";
}

} // namespace
