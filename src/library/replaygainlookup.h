// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/playerpreferences.h"
#include "media/id3v2replaygain.h"

#include <QHash>
#include <QString>

// The gain a file of the play queue plays at: its ReplayGain values read from its tag, the
// album's when its neighbour in the queue's order is a song of the same album. Tags are read
// once per file and kept for the few files around the one playing.
class ReplayGainLookup final {
public:
    double GainFor(const PlayQueue& queue, int row, ReplayGainMode mode);
    // A file played on its own: its track's gain.
    double GainFor(const QString& path, ReplayGainMode mode);

private:
    struct Tags {
        QString album;
        ID3v2ReplayGain gain;
    };
    const Tags& tagsOf(const QString& path);

    QHash<QString, Tags> m_read;
};
