// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the common names of album files tell when a hit carries no metadata:
// "Artist - Album - 01 - Title", "Artist - 01 - Title", "01 - Title", "01. Title", a disc
// before the track ("CD1 - 01 - Title", "Disc 2 - 05 - Title") and the folders a browsed
// host's names may carry ("Artist/Album/01 - Title"). Names come from strangers: every part is
// bounded by the name itself, and a name that fits no shape tells nothing.
class AlbumNameShape final {
public:
    // Track and disc numbers above these are not numbers of an album.
    static constexpr int MaxTrack = 199;
    static constexpr int MaxDisc = 20;

    // A name's parts; track 0 when the name fits no shape (the other parts are then empty).
    struct Parts {
        QString artist;
        QString album;
        QString title;
        int track = 0;
        int disc = 0;
        bool fits() const { return track > 0; }
    };

    AlbumNameShape() = delete;
    // The parts of a file name from the network, folders and extension included.
    static Parts read(const QString& name);
};
