// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

class FileReader;

// The loudness values a ReplayGain tagger leaves in an ID3v2 tag, in user text frames ("TXXX",
// "TXX" in 2.2) described "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN" (as "-6.20 dB") and
// "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_PEAK" (as "0.988"), the descriptions in any letter
// case. A value that is no number, or lies outside what a tagger can write, counts as absent.
// Only reads.
class ID3v2ReplayGain final {
public:
    std::optional<double> TrackGain;
    std::optional<double> AlbumGain;
    std::optional<double> TrackPeak;
    std::optional<double> AlbumPeak;

    // False when the file cannot be read; a file without a tag or without the values is read and
    // leaves them absent.
    bool LoadFromFile(const QString& path);
    bool LoadFromReader(FileReader& file);

    // The gain to play at, in decibels: the album's when asked and known, else the track's, else
    // 0; lowered where the peak says the gain would clip.
    double Decibels(bool album) const;

    // "-6.20 dB", "+1.5", " 3 db": a gain in decibels within +/-60.
    static std::optional<double> ParseGain(const QString& text);
    // A peak as a fraction of full scale, from 0 to 100.
    static std::optional<double> ParsePeak(const QString& text);
};
