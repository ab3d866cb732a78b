// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/magnetlink.h"
#include "common/sha1urn.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The SHA-1 of "abc" and of nothing, in the urn's base32.
const char* const kAbc = "urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5";
const char* const kEmpty = "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ";

TEST(Sha1Urn, KnownDigestsAndFiles)
{
    EXPECT_EQ(Sha1Urn::FromDigest(QByteArray::fromHex("a9993e364706816aba3e25717850c26c9cd0d89d")),
              QLatin1String(kAbc));
    EXPECT_EQ(Sha1Urn::Normalized(QStringLiteral("URN:SHA1:vgmt4nsha2awvor6evyxqugcnsonbwe5")),
              QLatin1String(kAbc));
    EXPECT_EQ(Sha1Urn::Normalized(QStringLiteral("urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE")), QString());
    EXPECT_EQ(Sha1Urn::Normalized(QStringLiteral("urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE1")), QString());

    QTemporaryDir folder;
    QFile abc(folder.filePath(QStringLiteral("abc")));
    ASSERT_TRUE(abc.open(QIODevice::WriteOnly));
    abc.write("abc");
    abc.close();
    QFile empty(folder.filePath(QStringLiteral("empty")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(Sha1Urn::OfFile(abc.fileName()), QLatin1String(kAbc));
    EXPECT_EQ(Sha1Urn::OfFile(empty.fileName()), QLatin1String(kEmpty));
    EXPECT_EQ(Sha1Urn::OfFile(folder.filePath(QStringLiteral("missing"))), QString());
}

TEST(MagnetLink, WrittenWithWhatIsKnown)
{
    EXPECT_EQ((MagnetLink{QLatin1String(kAbc), QStringLiteral("Band - Song & Co 100%.mp3"), 4096}.text()),
              QStringLiteral("magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5"
                             "&dn=Band%20-%20Song%20%26%20Co%20100%25.mp3&xl=4096"));
    EXPECT_EQ((MagnetLink{QLatin1String(kAbc), QString(), -1}.text()),
              QStringLiteral("magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5"));
    const MagnetLink odd{QLatin1String(kEmpty), QStringLiteral("Ärger+Ö/ß?.mp3"), 0};
    const auto again = MagnetLink::parse(odd.text());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sha1Urn, odd.sha1Urn);
    EXPECT_EQ(again->name, odd.name);
    EXPECT_EQ(again->size, 0);
}

TEST(MagnetLink, ReadsOddLinks)
{
    struct Case {
        const char* link;
        bool read;
        const char* urn;
        const char* name;
        int64_t size;
    };
    const Case cases[] = {
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&dn=Band+-+Song.mp3&xl=123", true, kAbc,
         "Band - Song.mp3", 123},
        {"  MAGNET:?XT=URN:SHA1:vgmt4nsha2awvor6evyxqugcnsonbwe5  ", true, kAbc, "", -1},
        {"magnet:?dn=x.mp3&xl=5&xt=urn%3Asha1%3AVGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5", true, kAbc, "x.mp3", 5},
        // missing exact topic, or only other hash types
        {"magnet:?dn=Band+-+Song.mp3&xl=123", false, "", "", -1},
        {"magnet:?xt=urn:btih:c12fe1c06bba254a9dc9f519b335aa7c1367a88a", false, "", "", -1},
        {"magnet:?xt=urn:tree:tiger:ABCDEFGHIJKLMNOPQRSTUVWXYZ234567ABCDEFG", false, "", "", -1},
        {"magnet:?xt=urn:btih:c12fe1c06bba254a9dc9f519b335aa7c1367a88a&xt.1=urn:sha1:"
         "VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5",
         true, kAbc, "", -1},
        {"magnet:?xt=urn:bitprint:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5.ABCDEFGHIJKLMNOPQRSTUVWXYZ234567ABCDEFG",
         true, kAbc, "", -1},
        // bad base32: a character outside the alphabet, too short, too long
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE1", false, "", "", -1},
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE", false, "", "", -1},
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5A", false, "", "", -1},
        {"magnet:?xt=urn:sha1:a9993e364706816aba3e25717850c26c9cd0d89d", false, "", "", -1},
        // several topics: the same file twice is one file, two files are refused
        {"magnet:?xt.1=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&xt.2=urn:sha1:"
         "vgmt4nsha2awvor6evyxqugcnsonbwe5",
         true, kAbc, "", -1},
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&xt=urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ",
         false, "", "", -1},
        // sizes: huge, negative, not a number, the largest read
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&xl=99999999999999999999999999", true, kAbc, "",
         -1},
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&xl=-5", true, kAbc, "", -1},
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&xl=12kB", true, kAbc, "", -1},
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&xl=999999999999999999", true, kAbc, "",
         999999999999999999LL},
        // names: not UTF-8, percent-encoded UTF-8, a bare key
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&dn=%FF%FE", true, kAbc, "", -1},
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&dn=%C3%84rger&dn=second", true, kAbc,
         "\xC3\x84rger", -1},
        {"magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&dn&=x&&", true, kAbc, "", -1},
        // not magnet links at all
        {"http://example.invalid/?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5", false, "", "", -1},
        {"magnet:xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5", false, "", "", -1},
        {"", false, "", "", -1},
    };
    for (const Case& c : cases) {
        const auto magnet = MagnetLink::parse(QString::fromUtf8(c.link));
        ASSERT_EQ(magnet.has_value(), c.read) << c.link;
        if (!magnet)
            continue;
        EXPECT_EQ(magnet->sha1Urn, QLatin1String(c.urn)) << c.link;
        EXPECT_EQ(magnet->name, QString::fromUtf8(c.name)) << c.link;
        EXPECT_EQ(magnet->size, c.size) << c.link;
    }
}

TEST(MagnetLink, LongTextsAreBounded)
{
    const QString urn = QLatin1String(kAbc);
    const QString longName(5000, QLatin1Char('a'));
    const auto cut = MagnetLink::parse(QStringLiteral("magnet:?xt=%1&dn=%2").arg(urn, longName));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->name.size(), MagnetLink::MaxNameLength);
    EXPECT_FALSE(MagnetLink::parse(
        QStringLiteral("magnet:?xt=%1&dn=%2").arg(urn, QString(MagnetLink::MaxLength, QLatin1Char('a')))));
}

} // namespace
