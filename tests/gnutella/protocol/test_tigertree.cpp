// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"

#include <gtest/gtest.h>

namespace {

using namespace gnutella;

TEST(TigerTree, KnownRoots)
{
    // The roots the THEX description gives for these inputs, in base32.
    struct Case {
        QByteArray data;
        QByteArray root;
    };
    const Case cases[] = {
        {{}, "LWPNACQDBZRYXW3VHJVCJ64QBZNGHOHHHZWCLNQ"},
        {QByteArray(1, '\0'), "VK54ZIEEVTWNAUI5D5RDFIL37LX2IQNSTAXFKSA"},
        {QByteArray(1024, 'A'), "L66Q4YVNAFWVS23X2HJIRA5ZJ7WXR3F26RSASFA"},
        {QByteArray(1025, 'A'), "PZMRYHGY6LTBEH63ZWAHDORHSYTLO4LEFUIKHWY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base32Encode(TigerTree::rootOf(c.data)), c.root) << c.data.size() << " bytes";
}

TEST(TigerTree, PiecesRowsAndChunksAgree)
{
    QByteArray data;
    for (int i = 0; i < 5 * 4096 + 300; ++i)
        data.append(char(i * 7 % 251));
    const QByteArray whole = TigerTree::rootOf(data);
    // Fed in uneven pieces, the root is the same.
    TigerTree pieces;
    for (qsizetype at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 2000 + 1)
        pieces.add(data.mid(at, step));
    EXPECT_EQ(pieces.root(), whole);
    // Each node of the 4 KiB row is the root of its own 4 KiB of the data, the last one short.
    const QList<QByteArray> row = pieces.row(4096);
    ASSERT_EQ(row.size(), 6);
    for (int i = 0; i < row.size(); ++i)
        EXPECT_EQ(row[i], TigerTree::rootOf(data.mid(i * 4096, 4096))) << "span " << i;
    EXPECT_EQ(pieces.row(1 << 20), QList<QByteArray>{whole}) << "one span larger than the file";
    QByteArray changed = data;
    changed[3 * 4096 + 10] = char(changed[3 * 4096 + 10] ^ 1);
    EXPECT_NE(TigerTree::rootOf(changed.mid(3 * 4096, 4096)), row[3]) << "a wrong byte shows in its span";
}

TEST(ThexTree, SerializedTreesReadBackAndCheckThemselves)
{
    for (const int64_t size : {int64_t(0), int64_t(1), int64_t(1024), int64_t(1025), int64_t(300 * 1024 + 7)}) {
        QByteArray data;
        for (int64_t i = 0; i < size; ++i)
            data.append(char(i % 253));
        TigerTree tree;
        tree.add(data);
        const ThexTree thex = ThexTree::of(tree, size, 4096);
        EXPECT_EQ(thex.root(), tree.root()) << size;
        const auto read = ThexTree::decode(thex.encode());
        ASSERT_TRUE(read) << size;
        EXPECT_EQ(read->fileSize, size);
        EXPECT_EQ(read->levels, thex.levels) << size;
        // Each node of the deepest row is the root of its span of the file.
        const QList<QByteArray> row = read->row();
        for (int i = 0; i < row.size(); ++i)
            EXPECT_EQ(row[i], TigerTree::rootOf(data.mid(i * read->span(), read->span()))) << size << " span " << i;
    }

    QByteArray data(100 * 1024, 'q');
    TigerTree tree;
    tree.add(data);
    const ThexTree thex = ThexTree::of(tree, data.size(), 16 * 1024);
    EXPECT_EQ(thex.span(), 16 * 1024) << "no finer than asked";
    EXPECT_EQ(thex.row().size(), 7);
    const QByteArray good = thex.encode();
    // The DIME message: a first record (version 1, "message begin") of type text/xml, then the
    // last record ("message end") of the breadth-first type.
    EXPECT_EQ(static_cast<unsigned char>(good[0]), 0x0C);
    EXPECT_EQ(good.mid(12, 8), QByteArray("text/xml"));
    QByteArray forged = good;
    forged[forged.size() - 5] = char(forged[forged.size() - 5] ^ 0x40); // a node of the deepest row
    EXPECT_FALSE(ThexTree::decode(forged)) << "a node that its parent does not match";
    EXPECT_FALSE(ThexTree::decode(good.left(good.size() - 24))) << "cut short";
    QByteArray otherSize = good;
    otherSize.replace("size=\"102400\"", "size=\"5000\"");
    EXPECT_FALSE(ThexTree::decode(otherSize)) << "levels that do not fit the file size";
    QByteArray otherDigest = good;
    otherDigest.replace("outputsize=\"24\"", "outputsize=\"20\"");
    EXPECT_FALSE(ThexTree::decode(otherDigest));
}

// The root of each piece of a file, as the served tree gives it, is the root of that piece's own
// bytes: a piece received alone can be checked.
TEST(ThexTree, PieceRootsAreTheRootsOfThePiecesBytes)
{
    constexpr int64_t piece = 16 * 1024;
    for (const int64_t size : {int64_t(1), int64_t(piece), int64_t(piece + 1), int64_t(5 * piece - 3000),
                               int64_t(7 * piece + 1024)}) {
        QByteArray data;
        for (int64_t i = 0; i < size; ++i)
            data.append(char(i * 13 % 251));
        TigerTree tree;
        tree.add(data);
        const auto thex = ThexTree::decode(ThexTree::of(tree, size, 4096).encode());
        ASSERT_TRUE(thex) << size;
        const QList<QByteArray> roots = thex->rootsOf(piece);
        ASSERT_EQ(roots.size(), (size + piece - 1) / piece) << size;
        for (int i = 0; i < roots.size(); ++i)
            EXPECT_EQ(roots[i], TigerTree::rootOf(data.mid(i * piece, piece))) << size << " piece " << i;
    }
    QByteArray data(100 * 1024, 'q');
    TigerTree tree;
    tree.add(data);
    const ThexTree thex = ThexTree::of(tree, data.size(), 16 * 1024);
    EXPECT_TRUE(thex.rootsOf(8 * 1024).isEmpty()) << "finer than the tree";
    EXPECT_TRUE(thex.rootsOf(48 * 1024).isEmpty()) << "not a power of two of its nodes";
    EXPECT_EQ(thex.rootsOf(1 << 20), QList<QByteArray>{tree.root()}) << "one piece holds the file";
}

} // namespace
