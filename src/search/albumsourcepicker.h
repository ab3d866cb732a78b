// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

struct Album;

// Chooses the result each track of an album is fetched from: among the results at the album's
// usual bit rate (all of them when none is), the one most hosts offer; between equals, the one
// whose host holds the most tracks of the album, so that one connection carries many of them.
class AlbumSourcePicker final {
public:
    struct Pick {
        int track = -1; // index in the album's tracks
        int32_t searchId = 0;
        int32_t resultId = 0;
    };

    AlbumSourcePicker() = delete;
    // One pick for each track still wanted (not in the library, not downloading or complete),
    // in album order.
    static std::vector<Pick> pick(const Album& album);
};
