#include "gnutella/protocol/base32.h"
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

} // namespace
