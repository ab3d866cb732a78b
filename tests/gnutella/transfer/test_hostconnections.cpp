// SPDX-License-Identifier: GPL-3.0-or-later
// Several downloads from one host: the connection that served one file asks for the next at once,
// direct or pushed, instead of each file waiting its turn in the host's queue.

#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/transfer/downloadmanager.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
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

// A downloader killed in the middle of an album, its state written off its network thread: every
// song in the music folder is whole, every song the state no longer lists has landed, and the
// others go on from the partials at the next start and land whole.
TEST_F(AlbumFromOneHost, AKillMidAlbumLeavesEverySongWholeOrToResume)
{
    TestFolder kept;
    TestFolder landed;
    QStringList arguments{kept.path(), landed.path(), QString::number(node.listenPort()),
                          QStringLiteral("512")};
    for (const QByteArray& song : songs)
        arguments << QString::fromLatin1(
                         "urn:sha1:" + Base32Encode(QCryptographicHash::hash(song, QCryptographicHash::Sha1)))
                  << QString::number(song.size())
                  << QString::fromLatin1(Base32Encode(TigerTree::rootOf(song)));
    QProcess child;
    child.start(QStringLiteral(DOWNLOAD_CHILD_PROGRAM), arguments);
    ASSERT_TRUE(child.waitForStarted(10000));
    const auto songsLanded = [&] { return QDir(landed.path()).entryList(QDir::Files); };
    waitUntil([&] { return songsLanded().size() >= 4; }, 20000);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(5000);
    const auto landedSongs = [&] {
        QList<QByteArray> whole;
        for (const QString& name : songsLanded()) {
            QFile file(landed.file(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            whole << file.readAll();
            EXPECT_TRUE(songs.contains(whole.last())) << name.toStdString() << " is a whole song";
        }
        return whole;
    };
    const QList<QByteArray> before = landedSongs();
    ASSERT_GE(before.size(), 4);
    ASSERT_LT(before.size(), kSongs) << "killed in the middle of the album";

    // A download the state calls complete is no longer listed: its song must have landed.
    DownloadManager next;
    next.setFolders(kept.path(), landed.path());
    for (int i = 0; i < kSongs; ++i)
        EXPECT_TRUE(next.find(21 + i) || before.contains(songs[i]))
            << "song " << i + 1 << " is neither listed nor landed";
    EXPECT_GE(int(next.figures().size()), kSongs - before.size());
    const auto listedComplete = [&] {
        for (const TransferFigures& f : next.figures())
            if (f.state != Transfer::Complete)
                return false;
        return true;
    };
    waitUntil(listedComplete, 20000);
    ASSERT_TRUE(listedComplete());
    const QList<QByteArray> after = landedSongs();
    for (int i = 0; i < kSongs; ++i)
        EXPECT_TRUE(after.contains(songs[i])) << "song " << i + 1 << " landed whole";
}

} // namespace
