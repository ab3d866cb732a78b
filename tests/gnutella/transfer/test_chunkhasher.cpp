// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/tigertree.h"
#include "gnutella/transfer/chunkhasher.h"
#include "gnutella/transfer/transfer.h"
#include "support/patternbytes.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace gnutella;

// A chunk's root is hashed from the bytes written to it as they come; only a chunk whose bytes
// were not all seen in order is read back, so the root is always that of what the file holds.
TEST(ChunkHasher, AChunksRootIsOfTheBytesTheFileHolds)
{
    const qint64 chunk = Transfer::ChunkSize;
    const QByteArray first = PatternBytes(chunk, 1);
    const QByteArray second = PatternBytes(chunk, 2);
    QByteArray lastByteOver = first;
    lastByteOver[chunk - 1] = char(lastByteOver[chunk - 1] ^ 0x40);
    const QByteArray tail = PatternBytes(5000, 3); // a file's last, short chunk
    struct Write {
        qint64 at; // from the chunk's start
        QByteArray bytes;
    };
    struct Case {
        const char* what;
        std::vector<Write> writes;
        QByteArray onDisk; // the partial file's bytes of the chunk; none: no file
        QByteArray root;   // what rooted() says
    };
    const Case cases[] = {
        {"written in pieces of odd sizes, not read back",
         {{0, first.left(1000)}, {1000, first.mid(1000, 70001)}, {71001, first.mid(71001)}},
         {},
         TigerTree::rootOf(first)},
        {"a short last chunk", {{0, tail.left(17)}, {17, tail.mid(17)}}, {}, TigerTree::rootOf(tail)},
        {"fetched again from its start with other bytes",
         {{0, first.left(9000)}, {0, second.left(4000)}, {4000, second.mid(4000)}},
         {},
         TigerTree::rootOf(second)},
        {"its last byte written again, differently: read back",
         {{0, first}, {chunk - 1, lastByteOver.right(1)}},
         lastByteOver,
         TigerTree::rootOf(lastByteOver)},
        {"bytes on disk from before, the rest written now: read back",
         {{100000, first.mid(100000)}},
         first,
         TigerTree::rootOf(first)},
        {"not all on disk: no root", {{0, first.left(chunk - 10)}}, first.left(chunk - 10), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        const qint32 id = 7;
        const int index = 2; // a chunk inside the file, at offset 2 * ChunkSize
        const qint64 length = c.root.isEmpty() ? chunk : (c.writes.back().at + c.writes.back().bytes.size());
        const QString path = folder.file(QStringLiteral("partial"));
        if (!c.onDisk.isEmpty())
            folder.write(QStringLiteral("partial"), QByteArray(index * chunk, '\0') + c.onDisk);
        std::atomic<qint64> backlog{0};
        ChunkHasher hasher(backlog);
        QByteArray root = "none";
        QObject::connect(&hasher, &ChunkHasher::rooted,
                         [&](qint32 rootedId, int rootedChunk, quint32 ticket, const QByteArray& r) {
                             EXPECT_EQ(rootedId, id);
                             EXPECT_EQ(rootedChunk, index);
                             EXPECT_EQ(ticket, 5u);
                             root = r;
                         });
        for (const Write& w : c.writes) {
            backlog += w.bytes.size();
            hasher.wrote(id, index * chunk + w.at, w.bytes);
        }
        hasher.root(id, index, 5, path, length);
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(backlog, 0) << "every byte handed over was taken off the backlog";
    }
}

// Downloads do not mix: bytes of one never count for another, and a download forgotten keeps
// no leaves (its chunk is read back, here from a file that is not there).
TEST(ChunkHasher, DownloadsKeepTheirOwnLeaves)
{
    const QByteArray a = PatternBytes(3000, 4);
    const QByteArray b = PatternBytes(3000, 5);
    std::atomic<qint64> backlog{0};
    ChunkHasher hasher(backlog);
    std::map<qint32, QByteArray> roots;
    QObject::connect(&hasher, &ChunkHasher::rooted,
                     [&](qint32 id, int, quint32, const QByteArray& root) { roots[id] = root; });
    backlog += 4 * 1500;
    hasher.wrote(1, 0, a.left(1500));
    hasher.wrote(2, 0, b.left(1500));
    hasher.wrote(1, 1500, a.mid(1500));
    hasher.wrote(2, 1500, b.mid(1500));
    hasher.forget(2);
    hasher.root(1, 0, 1, QStringLiteral("/nonexistent/partial"), a.size());
    hasher.root(2, 0, 1, QStringLiteral("/nonexistent/partial"), b.size());
    EXPECT_EQ(roots[1], TigerTree::rootOf(a));
    EXPECT_TRUE(roots[2].isEmpty());
}

// Hashers that share the chunks each hash their own from the same writes, however the writes
// straddle chunks, and pass over the bytes of the others' chunks, which still leave the backlog.
TEST(ChunkHasher, SharersEachHashTheirOwnChunks)
{
    const qint64 chunk = Transfer::ChunkSize;
    const QByteArray file = PatternBytes(3 * chunk + 5000, 6); // four chunks, the last short
    const qint64 cuts[] = {0, 1000, chunk + 7, 2 * chunk - 1, 2 * chunk + 1, 3 * chunk + 4000, file.size()};
    constexpr int shares = 2;
    std::atomic<qint64> backlog{0};
    std::vector<std::unique_ptr<ChunkHasher>> hashers;
    std::map<int, QByteArray> roots;
    for (int share = 0; share < shares; ++share) {
        hashers.push_back(std::make_unique<ChunkHasher>(backlog, share, shares));
        QObject::connect(
            hashers.back().get(), &ChunkHasher::rooted,
            [&roots](qint32, int rooted, quint32, const QByteArray& root) { roots[rooted] = root; });
    }
    for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
        const QByteArray piece = file.mid(cuts[i], cuts[i + 1] - cuts[i]);
        for (const auto& hasher : hashers) {
            backlog += piece.size();
            hasher->wrote(1, cuts[i], piece);
        }
    }
    EXPECT_EQ(backlog, 0);
    for (int index = 0; index < 4; ++index) {
        const QByteArray bytes = file.mid(index * chunk, chunk);
        hashers[size_t(index % shares)]->root(1, index, 0, QStringLiteral("/nonexistent/partial"),
                                              bytes.size());
        EXPECT_EQ(roots[index], TigerTree::rootOf(bytes)) << "chunk " << index;
    }
}

// Which writes a sharer is handed: those with a byte in one of its chunks.
TEST(ChunkHasher, ASharerTakesWritesThatTouchItsChunks)
{
    const qint64 chunk = Transfer::ChunkSize;
    struct Case {
        qint64 offset;
        qint64 size;
        bool first;  // share 0 of 2 takes it
        bool second; // share 1 of 2 takes it
    };
    const Case cases[] = {
        {0, 1, true, false},          {chunk - 1, 1, true, false},        {chunk - 1, 2, true, true},
        {chunk, chunk, false, true},  {3 * chunk + 10, 100, false, true}, {4 * chunk, 10 * chunk, true, true},
        {2 * chunk, 0, false, false},
    };
    std::atomic<qint64> backlog{0};
    const ChunkHasher first(backlog, 0, 2);
    const ChunkHasher second(backlog, 1, 2);
    const ChunkHasher alone(backlog);
    for (const Case& c : cases) {
        EXPECT_EQ(first.takes(c.offset, c.size), c.first) << c.offset << " + " << c.size;
        EXPECT_EQ(second.takes(c.offset, c.size), c.second) << c.offset << " + " << c.size;
        EXPECT_EQ(alone.takes(c.offset, c.size), c.size > 0) << c.offset << " + " << c.size;
    }
}

// Writers held back by a backlog are told once it is worked off down to where they may write on:
// by the write that takes it there, not by each write below it.
TEST(ChunkHasher, TellsWhenAWriteBringsTheBacklogDownToWhereWritersResume)
{
    const QByteArray bytes = PatternBytes(3000, 4);
    std::atomic<qint64> backlog{4 * bytes.size()};
    ChunkHasher hasher(backlog, 0, 1, 5000);
    std::vector<qint64> toldAt;
    QObject::connect(&hasher, &ChunkHasher::caughtUp, [&] { toldAt.push_back(backlog); });
    for (qint64 at = 0; at < 4 * bytes.size(); at += bytes.size())
        hasher.wrote(1, at, bytes);
    EXPECT_EQ(toldAt, std::vector<qint64>{3000}) << "12000, 9000, 6000: held back; 3000: told; 0: already told";
    EXPECT_EQ(backlog, 0);
}

} // namespace
