// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/playqueue.h"

// Whether files play at the loudness their ReplayGain values ask: not at all, each at its own
// track's, or an album's songs played in order at their album's (other songs at their track's).
enum class ReplayGainMode { Off, Track, Album };

// How the user left the player: kept between runs.
struct PlayerPreferences {
    int volume = 50;
    bool shuffle = false;
    RepeatMode repeat = RepeatMode::Off;
    ReplayGainMode replayGain = ReplayGainMode::Album;
    bool queueShown = false;

    bool operator==(const PlayerPreferences&) const = default;
};
