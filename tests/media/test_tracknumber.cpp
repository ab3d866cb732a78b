// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/tracknumber.h"

#include <gtest/gtest.h>

namespace {

TEST(TrackNumber, ReadsNumberAndTotalAndLeavesBadPartsUnknown)
{
    const struct {
        const char* text;
        int32_t number;
        int32_t total;
    } cases[] = {
        {"3", 3, 0},
        {"03", 3, 0},
        {" 7 ", 7, 0},
        {"3/12", 3, 12},
        {"12/12", 12, 12},
        {"3 / 12", 3, 12},
        {"3/", 3, 0},
        {"0", 0, 0},
        {"0/12", 0, 12},
        {"5/0", 5, 0},
        {"99/3", 0, 0},
        {"", 0, 0},
        {"/", 0, 0},
        {"/12", 0, 0},
        {"-3", 0, 0},
        {"+3", 0, 0},
        {"3/-12", 0, 0},
        {"three", 0, 0},
        {"3a", 0, 0},
        {"a/12", 0, 0},
        {"3/x", 0, 0},
        {"1/2/3", 0, 0},
        {"999", 999, 0},
        {"1000", 0, 0},
        {"0999/0999", 999, 999},
        {"00001", 0, 0},
        {"99999999999999999999", 0, 0},
        {"3/99999999999", 0, 0},
        {"\xd9\xa3", 0, 0}, // an Arabic-Indic three is not an ASCII digit
    };
    for (const auto& c : cases) {
        const TrackNumber read = TrackNumber::Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(read.number, c.number) << c.text;
        EXPECT_EQ(read.total, c.total) << c.text;
    }
}

} // namespace
