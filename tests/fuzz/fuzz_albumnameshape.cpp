// SPDX-License-Identifier: GPL-3.0-or-later
// The shapes of album file names, as strangers' hits name their files.
#include "search/albumnameshape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const AlbumNameShape::Parts parts = AlbumNameShape::read(name);
    if (!parts.fits()) {
        if (!parts.artist.isEmpty() || !parts.album.isEmpty() || !parts.title.isEmpty() || parts.disc != 0)
            __builtin_trap();
        return 0;
    }
    // A shape's numbers are in range, it always has a title, and its parts come from the name (a
    // bare dash between fields may come back as " - ").
    const qsizetype most = 3 * name.size();
    if (parts.track > AlbumNameShape::MaxTrack || parts.disc < 0 || parts.disc > AlbumNameShape::MaxDisc ||
        parts.title.isEmpty() || parts.artist.size() > most || parts.album.size() > most ||
        parts.title.size() > most)
        __builtin_trap();
    return 0;
}
