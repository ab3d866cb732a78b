// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/ggep.h"
#include "hexbytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using namespace gnutella;

TEST(Protocol, GgepBlocks)
{
    // The block must be read whole, with used equal to its size. Re-encoding the two parsed
    // extensions must give back the same bytes.
    const QByteArray block = hex("c3 02 44 55 42 10 0e 82 55 50 43 01 05 1e");
    qsizetype used = 0;
    const auto parsed = ParseGgep(block.constData(), block.size(), &used);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(used, block.size());
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].id, QByteArray("DU"));
    EXPECT_EQ((*parsed)[0].data, hex("100e"));
    EXPECT_EQ((*parsed)[1].data, hex("01051e"));
    EXPECT_EQ(EncodeGgep(*parsed), block);

    // Data with NUL bytes, written to sit in a NUL-terminated area, reads back the same.
    for (const QByteArray& data : {QByteArray(1, '\0'), QByteArray("a\0b", 3), QByteArray(300, '\0'),
                                   QByteArray(254, 'x') + QByteArray(1, '\0'), QByteArray(600, 'y'),
                                   QByteArray(254, 'x'), QByteArray("\0\0z\0", 4)}) {
        // With the second argument true, the encoder must write no NUL byte, even for data made of
        // NULs. The parser must still restore the data exactly.
        const QByteArray encoded = EncodeGgep({{"H", data}}, true);
        EXPECT_FALSE(encoded.contains('\0')) << data.toHex().constData();
        const auto read = ParseGgep(encoded.constData(), encoded.size());
        ASSERT_TRUE(read) << data.toHex().constData();
        EXPECT_EQ(read->front().data, data);
    }

    // Lengths from empty to 70000 bytes each round-trip, across the sizes a length field takes.
    for (int length : {0, 1, 63, 64, 100, 4095, 4096, 70000}) {
        const QByteArray encoded = EncodeGgep({{"X", QByteArray(length, 'z')}});
        const auto again = ParseGgep(encoded.constData(), encoded.size());
        ASSERT_TRUE(again) << length;
        EXPECT_EQ(again->front().data.size(), length);
    }
    // Pins the two bytes the length field takes for 64 bytes of data.
    EXPECT_EQ(EncodeGgep({{"X", QByteArray(64, 'z')}}).mid(3, 2), hex("8140"));

    // Deflated data, and COBS-encoded data holding zero bytes.
    QByteArray plain(3000, 'p');
    uLongf packedSize = compressBound(uLong(plain.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()));
    packed.truncate(qsizetype(packedSize));
    QByteArray deflated = EncodeGgep({{"Z", packed}});
    // The data is only zlib-compressed. Setting bit 0x20 on the second byte afterwards makes the
    // parser take it as deflated and inflate it back to the 3000 bytes.
    deflated[1] = char(deflated[1] | 0x20);
    const auto inflated = ParseGgep(deflated.constData(), deflated.size());
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->front().data, plain);
    QByteArray cobs = EncodeGgep({{"C", hex("03 11 22 02 33")}});
    // With bit 0x40 set, 03 11 22 02 33 reads as COBS. The code 03 gives 11 22 and then a zero,
    // and 02 gives 33 as the last group with no zero after it, so the result is 11 22 00 33.
    cobs[1] = char(cobs[1] | 0x40);
    const auto decoded = ParseGgep(cobs.constData(), cobs.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->front().data, hex("11 22 00 33"));

    // Each of these byte runs is cut short or malformed, and parsing every one must fail.
    const char* broken[] = {"c3",       "c3 92 44 55 40", "c3 80 40", "c3 82 44 55 81", "c3 82 44 55 45 01",
                            "c3 01 44", "44 55"};
    for (const char* bytes : broken) {
        const QByteArray b = hex(bytes);
        EXPECT_FALSE(ParseGgep(b.constData(), b.size())) << bytes;
    }
}

} // namespace
