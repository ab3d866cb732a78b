// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/localnames.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Names as a folder may hold them: each reads as a name that gives its bytes back, and no two
// read as one.
TEST(LocalNames, EveryNameGivesItsBytesBackAndKeepsApartFromTheOthers)
{
    const std::vector<std::string> names = {
        "c-\xC0\x80.mp3",         // overlong NUL
        "c-\xF0\x9F.mp3",         // cut short
        "c-\xFF.mp3",             // never a UTF-8 byte
        "c-\xEF\xBF\xBD.mp3",     // U+FFFD itself, which the three above used to become
        "c-\xED\xB3\xBF.mp3",     // an encoded surrogate, U+DCFF
        "\xEF\xBB\xBFmarked.mp3", // a byte order mark leading the name
        "\xF0\x90\x82\x80\xFF",   // U+10080, whose low half is U+DC80, then a stray byte
        "caf\xE9.mp3",            // Latin-1
        "\xE6\x9D\xB1\xE4\xBA\xAC.mp3",
        "plain.mp3",
    };
    std::vector<QString> read;
    for (const std::string& bytes : names) {
        const QString name = DecodeFileName(bytes);
        EXPECT_EQ(EncodeFileName(name), bytesOf(bytes)) << bytes;
        for (const QString& other : read)
            EXPECT_NE(name, other) << bytes;
        read.push_back(name);
    }
}

TEST(LocalNames, UtfEightNamesReadAsTheirCharacters)
{
    for (const char* bytes :
         {"plain.mp3", "\xC3\xA9t\xC3\xA9.mp3", "\xF0\x9F\x8E\xB5", "c-\xEF\xBF\xBD.mp3", ""}) {
        const QString name = DecodeFileName(bytes);
        EXPECT_EQ(name, QString::fromUtf8(bytes)) << bytes;
        EXPECT_FALSE(HasStrayBytes(name)) << bytes;
        EXPECT_EQ(ShownFileName(name), name) << bytes;
        EXPECT_EQ(EncodeFileName(name), QByteArray(bytes)) << bytes;
    }
}

TEST(LocalNames, StrayBytesAreShownAsReplacementCharacters)
{
    const struct {
        const char* bytes;
        const char16_t* shown;
    } cases[] = {
        {"c-\xFF.mp3", u"c-\uFFFD.mp3"},
        {"c-\xC0\x80.mp3", u"c-\uFFFD\uFFFD.mp3"},
        {"\xE9t\xE9", u"\uFFFDt\uFFFD"},
        {"\xF0\x90\x82\x80\xFF", u"\U00010080\uFFFD"},
    };
    for (const auto& c : cases) {
        const QString name = DecodeFileName(c.bytes);
        EXPECT_TRUE(HasStrayBytes(name)) << c.bytes;
        EXPECT_EQ(ShownFileName(name), QString::fromUtf16(c.shown)) << c.bytes;
    }
}

} // namespace
