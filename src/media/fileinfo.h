// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// What the library keeps of one music file.
struct FileInfo {
    int64_t Size = -1; // -1 when the file could not be opened
    int32_t Seconds = 0;
    int32_t BitRate = 0;
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Genre;
    // The track number, the album's track count and the disc number; 0 when unknown.
    int32_t Track = 0;
    int32_t TrackTotal = 0;
    int32_t Disc = 0;
};

// The size of the file; playing time and bit rate from the MPEG audio stream (both 0 without a
// valid stream); the texts from the ID3v2 tag when there is one, else from the ID3v1 tag. An
// empty title is left empty; callers fall back to the file name.
FileInfo ReadFileInfo(const QString& path);
