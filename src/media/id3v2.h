// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <cstdint>

class FileReader;

// Reads title, artist, album, year, genre, track and disc from an ID3v2 tag (versions 2.2, 2.3 and 2.4) at
// the start of a file, and how many bytes the tag occupies. Text frames in every encoding of
// 2.4 are decoded (ISO-8859-1, UTF-16 with or without a byte-order mark, UTF-8); frames in
// other encodings count as absent. An extended header is skipped. At most the first 500 bytes
// of a frame's content are kept. Only reads.
class TID3v2 final {
public:
    TID3v2() { Reset(); }

    bool Present;
    uint8_t Version;
    // Bytes taken by the tag with header and footer; 0 without a tag or when the size would
    // reach past the end of the file.
    int32_t TagSize;
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Genre;
    // The track number, the album's track count and the disc number; 0 when unknown.
    int32_t Track;
    int32_t TrackTotal;
    int32_t Disc;

    void Reset();
    // True when the first 10 bytes could be read, whether or not they begin a tag.
    bool LoadFromFile(const QString& path);
    bool LoadFromReader(FileReader& file);

    static constexpr int kContentArea = 500;

private:
    // The frames looked for: main and fall-back frame of each text.
    enum Slot { SlotTitle, SlotTitleAlt, SlotArtist, SlotArtistAlt, SlotAlbum, SlotAlbumAlt,
                SlotYear, SlotYearAlt, SlotGenre, SlotTrack, SlotDisc, SlotCount };
    using Content = std::array<unsigned char, kContentArea>;

    // Fills the contents of the frames found, and for each the bytes of it worth decoding (0 for a
    // frame not found): those read and the zero behind them, the rest of the area being zeros.
    void collectFrames(FileReader& file, uint8_t flags, std::array<Content, SlotCount>& contents,
                       std::array<int, SlotCount>& lengths) const;
    int slotOf(const unsigned char* id) const;
};
