// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumnameshape.h"

#include <gtest/gtest.h>

namespace {

struct Shape {
    const char* name;
    const char* artist;
    const char* album;
    int track;
    const char* title;
    int disc;
};

TEST(AlbumNameShape, TheCommonShapesOfAlbumFileNames)
{
    const Shape shapes[] = {
        {"Glass Arcade - Harbour Lights - 01 - Low Tide.mp3", "Glass Arcade", "Harbour Lights", 1, "Low Tide",
         0},
        {"Glass_Arcade_-_Harbour_Lights_-_07_-_Pier.mp3", "Glass Arcade", "Harbour Lights", 7, "Pier", 0},
        {"Glass Arcade - 03 - Low Tide.mp3", "Glass Arcade", "", 3, "Low Tide", 0},
        {"01 - Low Tide.mp3", "", "", 1, "Low Tide", 0},
        {"01. Low Tide.mp3", "", "", 1, "Low Tide", 0},
        {"12 Low Tide.mp3", "", "", 12, "Low Tide", 0},
        {"Glass Arcade - Harbour Lights - 04. Low Tide - Live.mp3", "Glass Arcade", "Harbour Lights", 4,
         "Low Tide - Live", 0},
        // A dash without blanks splits only where the name has no spaced dash.
        {"Jay-Z - Blueprint - 02 - Takeover.mp3", "Jay-Z", "Blueprint", 2, "Takeover", 0},
        {"Band-Album-05-Song.mp3", "Band", "Album", 5, "Song", 0},
        // Discs before the track, as a field of their own.
        {"CD2 - 05 - Low Tide.mp3", "", "", 5, "Low Tide", 2},
        {"Glass Arcade - Harbour Lights - Disc 1 - 09 - Pier.mp3", "Glass Arcade", "Harbour Lights", 9,
         "Pier", 1},
        // Folders a browsed host's names carry give the album, and the artist.
        {"Glass Arcade/Harbour Lights/01 - Low Tide.mp3", "Glass Arcade", "Harbour Lights", 1, "Low Tide", 0},
        {"music\\Glass Arcade - Harbour Lights\\CD2\\03 - Pier.mp3", "Glass Arcade", "Harbour Lights", 3,
         "Pier", 2},
        {"Harbour Lights/Glass Arcade - 02 - Pier.mp3", "Glass Arcade", "Harbour Lights", 2, "Pier", 0},
        // Numbers that are part of a title or an artist are not tracks.
        {"50 Cent - 21 Questions.mp3", "", "", 0, "", 0},
        {"2 Become 1.mp3", "", "", 0, "", 0},
        {"311 - Grassroots - 03 - Lucky.mp3", "311", "Grassroots", 3, "Lucky", 0},
        {"Band - 1999.mp3", "", "", 0, "", 0},
        // No shape: no digits, a number without a title, numbers out of range.
        {"Glass Arcade - Low Tide.mp3", "", "", 0, "", 0},
        {"Glass Arcade - 07.mp3", "", "", 0, "", 0},
        {"00 - Intro.mp3", "", "", 0, "", 0},
        {"Band - Album - 250 - Song.mp3", "", "", 0, "", 0},
        {"CD25 - 01 - Song.mp3", "CD25", "", 1, "Song", 0},
        {"", "", "", 0, "", 0},
    };
    for (const Shape& shape : shapes) {
        const AlbumNameShape::Parts parts = AlbumNameShape::read(QString::fromUtf8(shape.name));
        SCOPED_TRACE(shape.name);
        EXPECT_EQ(parts.artist, QString::fromUtf8(shape.artist));
        EXPECT_EQ(parts.album, QString::fromUtf8(shape.album));
        EXPECT_EQ(parts.track, shape.track);
        EXPECT_EQ(parts.title, QString::fromUtf8(shape.title));
        EXPECT_EQ(parts.disc, shape.disc);
    }
}

} // namespace
