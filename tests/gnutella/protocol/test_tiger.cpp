#include "gnutella/protocol/tiger.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <QByteArray>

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

} // namespace
