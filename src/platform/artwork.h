// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn in code: the program icon and the tool-button glyphs.
class Artwork final {
public:
    Artwork() = delete;

    enum class Glyph {
        Music, Search, Downloads,
        Play, Stop, Rename, Details, Delete, Locate, Refresh,
        NewSearch, Download,
        Preview, MoreSources, ClearCompleted,
        Transfer // the green arrow of every download row
    };

    static QIcon programIcon();
    // The program icon painted for one size, as the desktop's icon theme takes it.
    static QPixmap programIcon(int side);
    static QIcon glyph(Glyph glyph);
    // The cover shown when a file has none: a record sleeve with a note.
    static QPixmap defaultCover(int side);
    // Availability: 65 x 17 pixels, stars (1 to 5) gold stars from the left, transparent.
    // hollow draws the stars as outlines only: the one star of a single host.
    static QPixmap stars(int stars, bool hollow = false);
};
