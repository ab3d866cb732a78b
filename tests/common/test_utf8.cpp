// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/utf8.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(IsPlainUtf8, ExactlyTheBytesAQStringGivesBackUnchanged)
{
    const struct {
        std::string bytes;
        bool plain;
    } cases[] = {
        {"", true},
        {"Plain ASCII that runs over eight bytes", true},
        {std::string("a\0b", 3), true},
        {"\xC3\xA9t\xC3\xA9 and more ASCII", true},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", true},
        {"\xEF\xBF\xBD\xEF\xBF\xBF", true},        // U+FFFD and U+FFFF
        {"\xF0\x9F\x8E\xB5", true},                // above U+FFFF
        {"\xF4\x8F\xBF\xBF", true},                // U+10FFFF
        {"\xEF\xBB\xBFmarked", false},             // a byte order mark at the start
        {"x\xEF\xBB\xBF", true},                   // and elsewhere
        {"caf\xE9", false},                        // Latin-1
        {"\xC0\xAF", false},                       // overlong
        {"\xE0\x80\xAF", false},                   // overlong
        {"\xED\xA0\x80", false},                   // a surrogate
        {"\xF4\x90\x80\x80", false},               // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},                           // a stray continuation
        {"abcdefgh\xE6\x9D", false},               // cut short after a whole word of ASCII
        {"\xC3", false},
        {"\xE6\x9Dx", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainUtf8(c.bytes), c.plain) << c.bytes;
        const QByteArray back = QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())).toUtf8();
        EXPECT_EQ(back == QByteArray(c.bytes.data(), qsizetype(c.bytes.size())), c.plain) << c.bytes;
    }
}

} // namespace
