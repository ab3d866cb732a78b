// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/fileinfo.h"

#include "media/filereader.h"
#include "media/mpegaudio.h"

#include <cmath>
#include <limits>

FileInfo ReadFileInfo(const QString& path)
{
    FileInfo info;
    FileReader file(path);
    if (file.isOpen())
        info.Size = file.size();
    TMPEGaudio audio;
    // Without a valid stream only the size is filled; the other fields keep their defaults.
    if (!audio.AnalyseReader(file) || !audio.IsValid())
        return info;
    // Halves go to the even neighbour.
    const double seconds = std::nearbyint(audio.Duration());
    // std::nearbyint rounds in the current mode, by default to nearest, so 2.5 gives 2 and 3.5
    // gives 4; a duration beyond the int32 range is held at its maximum rather than cast.
    info.Seconds = seconds >= std::numeric_limits<int32_t>::max()
                       ? std::numeric_limits<int32_t>::max()
                       : int32_t(seconds);
    info.BitRate = audio.BitRate();
    // The ID3v2 tag wins over an ID3v1 one; from ID3v1, TrackTotal and Disc stay 0.
    if (audio.V2Tag().Present) {
        const TID3v2& tag = audio.V2Tag();
        info.Title = tag.Title;
        info.Artist = tag.Artist;
        info.Album = tag.Album;
        info.Year = tag.Year;
        info.Genre = tag.Genre;
        info.Track = tag.Track;
        info.TrackTotal = tag.TrackTotal;
        info.Disc = tag.Disc;
    } else if (audio.V1Tag().Present) {
        const TID3v1& tag = audio.V1Tag();
        info.Title = tag.Title;
        info.Artist = tag.Artist;
        info.Album = tag.Album;
        info.Year = tag.Year;
        info.Genre = tag.GenreName();
        info.Track = tag.Track;
    }
    return info;
}
