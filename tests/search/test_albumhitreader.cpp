// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumhitreader.h"

#include <gtest/gtest.h>

namespace {

struct ReadCase {
    const char* name;
    const char* artist; // of the hit's metadata, as are the title, album and track
    const char* title;
    const char* album;
    int track;
    const char* readArtist;
    const char* readTitle;
    const char* readAlbum;
    int readTrack;
};

// A file named by number alone belongs to its album by the metadata its hit carried; without
// metadata, the name's shape tells; where both tell, the metadata is the song's own word.
TEST(AlbumHitReader, TakesTheMetadataFirstAndTheNameShapeElse)
{
    const ReadCase cases[] = {
        {"track04.mp3", "Ottoline Brack", "Meadow Song", "Saltmarsh Hymns", 4, "Ottoline Brack",
         "Meadow Song", "Saltmarsh Hymns", 4},
        {"Ottoline Brack - Saltmarsh Hymns - 04 - Meadow Song.mp3", "", "", "", 0, "Ottoline Brack",
         "Meadow Song", "Saltmarsh Hymns", 4},
        {"Otoline Brak - Meadow Song.mp3", "Ottoline Brack", "Meadow Song", "Saltmarsh Hymns", 0,
         "Ottoline Brack", "Meadow Song", "Saltmarsh Hymns", 0},
        {"04 - Meadow Song.mp3", "Ottoline Brack", "", "", 0, "Ottoline Brack", "Meadow Song", "", 4},
    };
    for (const ReadCase& c : cases) {
        ResultExtras extras;
        extras.artist = QString::fromUtf8(c.artist);
        extras.title = QString::fromUtf8(c.title);
        extras.album = QString::fromUtf8(c.album);
        extras.track = c.track;
        const AlbumHit hit = AlbumHitReader::read(QString::fromUtf8(c.name), 1, 2, 1, extras);
        EXPECT_EQ(hit.artist, QString::fromUtf8(c.readArtist)) << c.name;
        EXPECT_EQ(hit.title, QString::fromUtf8(c.readTitle)) << c.name;
        EXPECT_EQ(hit.album, QString::fromUtf8(c.readAlbum)) << c.name;
        EXPECT_EQ(hit.track, c.readTrack) << c.name;
    }
}

} // namespace
