// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// One record of the library: one music file, its folder and name as DecodeFileName reads their
// bytes.
struct MediaRecord {
    QString fDirectory;
    QString fFileName;
    int32_t fFileSize = 0;
    QString fTitle;
    QString fArtist;
    QString fAlbum;
    QString fGenre;
    QString fYear;
    int32_t fQuality = 0;
    int32_t fSeconds = 0;
    // The file's SHA-1 as "urn:sha1:..." (empty until it was hashed), and the size and
    // modification time (seconds since 1970) the file had when it was hashed.
    QString fSha1;
    int64_t fHashedSize = 0;
    int64_t fHashedTime = 0;
    // The track and disc numbers its tags gave, or the user set; 0 when unknown.
    int32_t fTrack = 0;
    int32_t fDisc = 0;
};
