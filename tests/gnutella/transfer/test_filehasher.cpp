// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/sha1.h"
#include "gnutella/transfer/filehasher.h"
#include "support/patternbytes.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>

namespace {

using namespace gnutella;

// The file's hash takes in the bytes written as they land where they carry on from the hashed
// ones, keeps the others until they do, reads from the disk only what it was never handed up to
// the held start, and always comes out as the hash of what the file holds: bytes written over by
// later ones, even once hashed, or beyond what is kept, never count.
TEST(FileHasher, HashesWhatTheFileHolds)
{
    const qint64 size = 300000;
    const QByteArray file = PatternBytes(size, 1);
    const QByteArray wrong = PatternBytes(size, 2);
    struct Write {
        qint64 at;
        QByteArray bytes;
    };
    struct Case {
        const char* what;
        std::vector<Write> writes;
        qint64 kept;                 // bytes still kept after the writes
        std::vector<qint64> follows; // held starts told, in order, before the end
        qint64 mostKept;
    };
    const Case cases[] = {
        {"written in order",
         {{0, file.left(70000)}, {70000, file.mid(70000, 130000)}, {200000, file.mid(200000)}},
         0,
         {70000, 200000},
         1 << 20},
        {"written out of order: kept until the gap fills",
         {{200000, file.mid(200000)}, {0, file.left(120000)}, {120000, file.mid(120000, 80000)}},
         0,
         {150000},
         1 << 20},
        {"on disk from before, the rest written", {{120000, file.mid(120000)}}, 180000, {100000}, 1 << 20},
        {"written twice, once hashed: the later bytes count",
         {{0, wrong.left(100000)}, {0, file.left(100000)}, {100000, file.mid(100000)}},
         0,
         {},
         1 << 20},
        {"written over in part before being hashed",
         {{100000, wrong.mid(100000, 150000)}, {150000, file.mid(150000)}, {0, file.left(100000)}},
         150000,
         {},
         1 << 20},
        {"written over in part once hashed",
         {{0, wrong.left(150000)}, {50000, file.mid(50000, 150000)}, {200000, file.mid(200000)}},
         250000,
         {120000},
         1 << 20},
        {"more written than kept: read back",
         {{100000, file.mid(100000, 100000)}, {200000, file.mid(200000)}},
         100000,
         {50000},
         150000},
    };
    Sha1 whole;
    whole.add(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        // The disk holds the file's bytes; the writes are what was handed over as they landed.
        const QString path = folder.write(QStringLiteral("partial"), file);
        FileHasher hasher(c.mostKept);
        QByteArray urn;
        QObject::connect(&hasher, &FileHasher::finished, [&](qint32 id, const QByteArray& u) {
            EXPECT_EQ(id, 3);
            urn = u;
        });
        for (const Write& w : c.writes)
            hasher.wrote(3, w.at, w.bytes);
        EXPECT_EQ(hasher.kept(), c.kept);
        for (const qint64 upTo : c.follows)
            hasher.follow(3, path, upTo);
        hasher.finish(3, path, size);
        EXPECT_EQ(urn, whole.urn());
        EXPECT_EQ(hasher.kept(), 0) << "nothing is kept once the file is hashed";
    }
}

// The outcome is no hash where the file does not hold exactly the bytes hashed; a download
// forgotten keeps nothing.
TEST(FileHasher, NoHashForAFileOfAnotherSizeAndNothingKeptWhenForgotten)
{
    TestFolder folder;
    const QByteArray file = PatternBytes(5000, 3);
    const QString path = folder.write(QStringLiteral("partial"), file + "more");
    FileHasher hasher;
    QByteArray urn = "none";
    QObject::connect(&hasher, &FileHasher::finished, [&](qint32, const QByteArray& u) { urn = u; });
    hasher.wrote(1, 0, file);
    hasher.finish(1, path, file.size());
    EXPECT_TRUE(urn.isEmpty());
    hasher.wrote(2, 0, file);
    hasher.wrote(4, 100, file);
    hasher.forget(2);
    hasher.forget(4);
    EXPECT_EQ(hasher.kept(), 0);
}

} // namespace
