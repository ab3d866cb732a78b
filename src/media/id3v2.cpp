// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/id3v2.h"

#include "media/filereader.h"
#include "media/genres.h"
#include "media/id3v2frames.h"
#include "media/id3v2text.h"
#include "media/tracknumber.h"

#include <cstring>

namespace {

constexpr int kHeaderLength = ID3v2Frames::kTagHeaderLength;

// Both tables are indexed by Slot, so their order must follow the enum: main frame then fall-back
// for title, artist and album, then year and its fall-back, then genre, track and disc.
const char* const kFramesV2[] = {"TT2", "TT1", "TP1", "TOA", "TAL", "TOT", "TYE", "TOR", "TCO", "TRK", "TPA"};
const char* const kFramesV34[] = {"TIT2", "TIT1", "TPE1", "TOPE", "TALB", "TOAL",
                                  "TYER", "TDRC", "TCON", "TRCK", "TPOS"};

// A genre that is only a number, "(17)" or (as 2.4 taggers write it) "17", names a genre of
// the ID3v1 table; any other text loses everything up to its last ')'.
QString genreOf(const QString& text)
{
    // Traced: "(17)" is stripped to "17" and gives "Rock", and "17" gives "Rock" too. "(17)Rock"
    // is no number and becomes "Rock". "1234" has four digits and is returned whole.
    QStringView number(text);
    if (number.size() > 2 && number.front() == QLatin1Char('(') && number.back() == QLatin1Char(')'))
        number = number.mid(1, number.size() - 2);
    bool isNumber = !number.isEmpty() && number.size() <= 3;
    for (QChar c : number)
        isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (isNumber)
        return GenreNameOf(number.toInt());
    const qsizetype bracket = text.lastIndexOf(QLatin1Char(')'));
    return bracket >= 0 ? text.mid(bracket + 1) : text;
}

} // namespace

void TID3v2::Reset()
{
    Present = false;
    Version = 0;
    TagSize = 0;
    Title.clear();
    Artist.clear();
    Album.clear();
    Year.clear();
    Genre.clear();
    Track = 0;
    TrackTotal = 0;
    Disc = 0;
}

bool TID3v2::LoadFromFile(const QString& path)
{
    FileReader file(path);
    return LoadFromReader(file);
}

bool TID3v2::LoadFromReader(FileReader& file)
{
    Reset();
    unsigned char header[kHeaderLength];
    if (!file.isOpen() || file.read(0, header, kHeaderLength) != kHeaderLength)
        return false;
    if (std::memcmp(header, "ID3", 3) != 0)
        return true;
    Present = true;
    Version = header[3];
    // The size bytes are taken as they stand, without masking their top bits.
    int64_t size = int64_t(header[6]) * (1 << 21) + int64_t(header[7]) * (1 << 14) +
                   int64_t(header[8]) * (1 << 7) + header[9] + kHeaderLength;
    // Flag bit 0x10 announces a 10-byte footer behind the frames.
    if (header[5] & 0x10)
        size += kHeaderLength;
    TagSize = size > file.size() ? 0 : int32_t(size);
    // Without a usable size or a known version, the header fields are set but no frames are read,
    // and the call still counts as a success.
    if (Version < 2 || Version > 4 || TagSize == 0)
        return true;

    std::array<Content, SlotCount> contents{};
    std::array<int, SlotCount> lengths{};
    collectFrames(file, header[5], contents, lengths);

    const auto text = [&](Slot slot) {
        return lengths[slot] > 0 ? DecodeID3v2Text(contents[slot].data(), lengths[slot]) : QString();
    };
    const auto withFallback = [&](Slot main, Slot fallback) {
        const QString value = text(main);
        return value.isEmpty() ? text(fallback) : value;
    };
    Title = withFallback(SlotTitle, SlotTitleAlt);
    Artist = withFallback(SlotArtist, SlotArtistAlt);
    Album = withFallback(SlotAlbum, SlotAlbumAlt);
    Year = text(SlotYear);
    // A full date such as "2004-05-21" from the fall-back frame is cut to "2004".
    if (Year.isEmpty())
        Year = text(SlotYearAlt).left(4);
    Genre = genreOf(text(SlotGenre));
    const TrackNumber track = TrackNumber::Parse(text(SlotTrack));
    Track = track.number;
    TrackTotal = track.total;
    Disc = TrackNumber::Parse(text(SlotDisc)).number;
    return true;
}

int TID3v2::slotOf(const unsigned char* id) const
{
    const bool v2 = Version == 2;
    const auto& names = v2 ? kFramesV2 : kFramesV34;
    const size_t length = v2 ? 3 : 4;
    for (int slot = 0; slot < SlotCount; ++slot)
        if (std::memcmp(id, names[slot], length) == 0)
            return slot;
    return -1;
}

void TID3v2::collectFrames(FileReader& file, uint8_t flags, std::array<Content, SlotCount>& contents,
                           std::array<int, SlotCount>& lengths) const
{
    const int64_t tagEnd = TagSize;
    ID3v2Frames frames(file, Version, flags, tagEnd);
    ID3v2Frame frame;
    while (frames.next(frame)) {
        Content content{};
        // The read is bounded by the frame's declared size, by the 500-byte area and by what
        // remains of the tag. For a frame that starts beyond the tag's end this is zero or less,
        // and nothing is read.
        const int64_t wanted = std::min<int64_t>({frame.size, kContentArea, tagEnd - frame.contentOffset});
        // A failed read stops the walk; slots filled by earlier frames are kept.
        if (wanted > 0 && file.read(frame.contentOffset, content.data(), size_t(wanted)) < 0)
            return;
        // A frame with bit 0x80 of its second flags byte set is skipped as compressed.
        const bool compressed = Version != 2 && (frame.formatFlags & 0x80);
        const int slot = compressed ? -1 : slotOf(frame.id);
        // The first content byte is the text encoding, and only the values 0 to 3 are decoded.
        // When a frame id appears twice, the later frame overwrites the earlier one.
        if (slot >= 0 && content[0] <= 3) {
            contents[size_t(slot)] = content;
            // The zero behind the bytes read ends a text as the rest of the area would.
            lengths[size_t(slot)] = int(std::min<int64_t>(std::max<int64_t>(wanted, 0) + 1, kContentArea));
        }
    }
}
