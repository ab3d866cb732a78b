// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumhitreader.h"

#include "search/albumnameshape.h"
#include "search/frasearch.h"

#include <tuple>

// A name that fits one of the album shapes gives the artist and title; otherwise the general
// artist/title split is used, and the shape's album, track and disc are then empty or 0.
AlbumHit AlbumHitReader::read(const QString& name, int32_t searchId, int32_t resultId, int32_t hosts,
                              const ResultExtras& extras)
{
    const AlbumNameShape::Parts shape = AlbumNameShape::read(name);
    AlbumHit hit;
    if (shape.fits()) {
        hit.artist = shape.artist;
        hit.title = shape.title;
    } else {
        std::tie(hit.artist, hit.title) = TfraSearch::SplitArtistTitle(name);
    }
    // What the song's own tags told outweighs what its name seems to say.
    if (!extras.artist.isEmpty())
        hit.artist = extras.artist;
    if (!extras.title.isEmpty())
        hit.title = extras.title;
    hit.album = extras.album.isEmpty() ? shape.album : extras.album;
    // A track number read from the tags wins over one read from the name; a tag number of 0 or
    // less falls back to the name's.
    hit.track = extras.track > 0 ? extras.track : shape.track;
    // The total is kept only alongside the tag's own track number, because a number taken from the
    // name comes with no total. For example, a name "05 - Song" with no tag track gives track 5
    // and total 0.
    hit.trackTotal = extras.track > 0 ? extras.trackTotal : 0;
    // The disc always comes from the name's shape, since the tags give none here.
    hit.disc = shape.disc;
    hit.year = extras.year;
    hit.result = {searchId, resultId, hosts, extras.bitRate, extras.sources};
    return hit;
}
