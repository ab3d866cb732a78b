// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/stringutils.h"

#include <gtest/gtest.h>

namespace {

// Fields are counted from 1. Doubled separators are not merged: "a--b" split at "-" gives "a", an
// empty field, then "b". A text with no separator is its own field 1.
TEST(GetToken, FieldsByIndex)
{
    struct Case {
        const char* text;
        const char* separator;
        int index;
        const char* expected;
    };
    // An empty separator, an index below 1 or an index past the last field each give an empty
    // string. So does the empty field after a trailing separator, as in "a-" at index 2.
    const Case cases[] = {
        {"12 kbps", " ", 2, "kbps"},
        {"12 kbps", " ", 1, "12"},
        {"a-b", "-", 3, ""},
        {"abc", "-", 1, "abc"},
        {"abc", "-", 2, ""},
        {"a--b", "-", 2, ""},
        {"a--b", "-", 3, "b"},
        {"Artist - Title", " - ", 2, "Title"},
        {"", "-", 1, ""},
        {"abc", "", 1, ""},
        {"abc", "-", 0, ""},
        {"abc", "-", -1, ""},
        {"a-", "-", 2, ""},
    };
    // The message names the text, separator and index, so a failure points at its case.
    for (const Case& c : cases)
        EXPECT_EQ(TStringUtils::GetToken(QString::fromLatin1(c.text),
                                         QString::fromLatin1(c.separator), c.index),
                  QString::fromLatin1(c.expected))
            << c.text << " / " << c.separator << " / " << c.index;
}

} // namespace
