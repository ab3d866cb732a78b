// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/tiger.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

namespace {

using namespace gnutella;

QByteArray hexOf(const Tiger::Digest& digest)
{
    return QByteArray(digest.data(), qsizetype(digest.size())).toHex().toUpper();
}

// The digests the hash's authors published, of the texts alone; a prefix byte is the text's
// first byte.
TEST(Tiger, PublishedDigests)
{
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "2AAB1484E8C158F2BFB8C5FF41B57A525129131C957B5F93"},
        {"Tiger", "DD00230799F5009FEC6DEBC838BB6A27DF2B9D6F110C7937"},
    };
    for (const Case& c : cases) {
        const QByteArray text(c.text);
        EXPECT_EQ(hexOf(Tiger::of(text[0], text.constData() + 1, text.size() - 1)), c.digest) << c.text;
    }
}

// Every length around the block and padding edges, with either prefix, against libgcrypt's Tiger
// of the same bytes, and with the bytes lying at an odd address.
TEST(Tiger, AgreesWithLibgcryptAtEveryEdge)
{
    ASSERT_NE(gcry_check_version(nullptr), nullptr);
    QByteArray buffer(4200, Qt::Uninitialized);
    for (qsizetype i = 0; i < buffer.size(); ++i)
        buffer[i] = char(i * 131 % 251);
    for (const char prefix : {'\0', '\1'}) {
        for (qsizetype size = 0; size <= 4100; size += size < 300 ? 1 : 61) {
            const char* data = buffer.constData() + 1;
            QByteArray whole = QByteArray(1, prefix) + QByteArray(data, size);
            char expected[Tiger::DigestSize];
            gcry_md_hash_buffer(GCRY_MD_TIGER1, expected, whole.constData(), size_t(whole.size()));
            EXPECT_EQ(hexOf(Tiger::of(prefix, data, size)), QByteArray(expected, Tiger::DigestSize).toHex().toUpper())
                << "prefix " << int(prefix) << ", " << size << " bytes";
        }
    }
}

// Pieces hashed several at a time give each piece's own digest, whatever their size and however
// many there are beside whole groups of lanes.
TEST(Tiger, EachPieceAsIfAlone)
{
    QByteArray buffer(9 * 1100 + 1, Qt::Uninitialized);
    for (qsizetype i = 0; i < buffer.size(); ++i)
        buffer[i] = char(i * 97 % 253);
    const char* data = buffer.constData() + 1;
    Tiger::Digest untouched;
    untouched.fill('\x5A');
    for (const qsizetype size : {0, 1, 48, 55, 56, 62, 63, 64, 127, 1024, 1100}) {
        for (qsizetype count = 0; count <= 9; ++count) {
            std::vector<Tiger::Digest> each(size_t(count) + 1);
            each.back() = untouched; // nothing is written past the last piece
            Tiger::ofEach('\0', data, size, count, each.data());
            for (qsizetype i = 0; i < count; ++i)
                EXPECT_EQ(hexOf(each[size_t(i)]), hexOf(Tiger::of('\0', data + i * size, size)))
                    << size << " bytes, piece " << i << " of " << count;
            EXPECT_EQ(each.back(), untouched) << size << " bytes, " << count << " pieces";
        }
    }
}

} // namespace
