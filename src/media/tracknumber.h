// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>
#include <cstdint>

// A track or disc number as tags write it: "n", or "n/m" for the n-th of m. A part is 0 when
// unknown: 0 itself, a sign, other text, more than four digits or a value above Highest. A number
// above its total makes both unknown, as neither can be trusted then: a wrong number would
// misplace a song in its album, where an unknown one only leaves it unplaced.
struct TrackNumber {
    int32_t number = 0;
    int32_t total = 0;

    static constexpr int32_t Highest = 999;

    static TrackNumber Parse(QStringView text);
};
