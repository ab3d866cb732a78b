#include "media/id3v2.h"

#include "media/filereader.h"
#include "media/genres.h"

#include <QStringDecoder>
#include <cstring>

namespace {

constexpr int kHeaderLength = 10;

const char* const kFramesV2[] = {"TT2", "TT1", "TP1", "TOA", "TAL", "TOT", "TYE", "TOR", "TCO"};
const char* const kFramesV34[] = {"TIT2", "TIT1", "TPE1", "TOPE", "TALB",
                                  "TOAL", "TYER", "TDRC", "TCON"};

bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

bool isFrameIdChar(unsigned char c) { return isUpper(c) || (c >= '0' && c <= '9'); }

uint32_t bigEndian(const unsigned char* b, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | b[i];
    return value;
}

// A synchsafe number keeps 7 bits in each byte; a byte with its top bit set makes it invalid.
bool synchsafe(const unsigned char* b, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (b[i] & 0x80)
            return false;
        value = (value << 7) | b[i];
    }
    return true;
}

QString trimmedControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// UTF-16 code units from p, two bytes each, up to the first zero character.
QString utf16Text(const unsigned char* p, int pairs, bool bigEndianText)
{
    QString text;
    text.reserve(pairs);
    for (int i = 0; i < pairs; ++i) {
        const unsigned char a = p[2 * i];
        const unsigned char b = p[2 * i + 1];
        const char16_t code = bigEndianText ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
        if (code == 0)
            break;
        text.append(QChar(code));
    }
    return text;
}

// One raw content: encoding byte then text, zero bytes behind it.
QString decodeText(const unsigned char* content, int length)
{
    if (length == 0 || content[0] == 0) {
        // A Latin-1 byte is its character's code, so the controls and spaces around the text
        // are cut from the bytes, before the kept area's zeros are made characters.
        int begin = 0;
        int end = length;
        while (begin < end && content[begin] <= 32)
            ++begin;
        while (end > begin && content[end - 1] <= 32)
            --end;
        return QString::fromLatin1(reinterpret_cast<const char*>(content) + begin, end - begin);
    }

    const unsigned char* p = content + 1;
    if (content[0] == 3) {
        // UTF-8 up to its zero byte. A character cut at the end of the kept area is left out
        // rather than shown as a replacement character.
        const auto end = static_cast<const unsigned char*>(std::memchr(p, 0, size_t(length - 1)));
        const qsizetype bytes = end ? end - p : length - 1;
        QStringDecoder utf8(QStringDecoder::Utf8);
        return trimmedControls(utf8.decode(QByteArrayView(p, bytes)));
    }

    const int pairs = (length - 1) / 2;
    // Encoding 2 is big-endian UTF-16 without a mark.
    if (content[0] == 2)
        return trimmedControls(utf16Text(p, pairs, true));
    // Encoding 1 is UTF-16 with a byte-order mark; without a mark it is taken as little-endian.
    if (pairs > 0 && p[0] == 0xFE && p[1] == 0xFF)
        return trimmedControls(utf16Text(p + 2, pairs - 1, true));
    if (pairs > 0 && p[0] == 0xFF && p[1] == 0xFE)
        return trimmedControls(utf16Text(p + 2, pairs - 1, false));
    return trimmedControls(utf16Text(p, pairs, false));
}

// A genre that is only a number, "(17)" or (as 2.4 taggers write it) "17", names a genre of
// the ID3v1 table; any other text loses everything up to its last ')'.
QString genreOf(const QString& text)
{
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
    if (header[5] & 0x10)
        size += kHeaderLength;
    TagSize = size > file.size() ? 0 : int32_t(size);
    if (Version < 2 || Version > 4 || TagSize == 0)
        return true;

    std::array<Content, SlotCount> contents{};
    std::array<int, SlotCount> lengths{};
    collectFrames(file, header[5], contents, lengths);

    const auto text = [&](Slot slot) {
        return lengths[slot] > 0 ? decodeText(contents[slot].data(), lengths[slot]) : QString();
    };
    const auto withFallback = [&](Slot main, Slot fallback) {
        const QString value = text(main);
        return value.isEmpty() ? text(fallback) : value;
    };
    Title = withFallback(SlotTitle, SlotTitleAlt);
    Artist = withFallback(SlotArtist, SlotArtistAlt);
    Album = withFallback(SlotAlbum, SlotAlbumAlt);
    Year = text(SlotYear);
    if (Year.isEmpty())
        Year = text(SlotYearAlt).left(4);
    Genre = genreOf(text(SlotGenre));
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
    const bool v2 = Version == 2;
    const int frameHeader = v2 ? 6 : 10;
    const int64_t tagEnd = TagSize;
    // Offsets are 64-bit: a frame size near 4 GiB moves past the tag's end instead of wrapping.
    int64_t offset = kHeaderLength;
    // Flag bit 6 of a 2.3 or 2.4 tag announces an extended header in front of the frames. Its
    // size is a plain number that leaves out its own four bytes in 2.3, and a synchsafe number
    // of the whole extended header in 2.4.
    if (!v2 && (flags & 0x40)) {
        unsigned char size[4];
        if (file.read(offset, size, 4) != 4)
            return;
        uint32_t length = 0;
        if (Version == 3)
            length = bigEndian(size, 4) + 4;
        else if (!synchsafe(size, length))
            return;
        offset += length;
    }
    // A frame size in a 2.4 tag is right when it leads to another frame header, to padding or
    // to the end of the frames.
    const auto leadsToFrame = [&](int64_t next) {
        if (next == tagEnd || next == tagEnd - kHeaderLength)
            return true;
        if (next > tagEnd - 4)
            return false;
        unsigned char id[4];
        if (file.read(next, id, 4) != 4)
            return false;
        return id[0] == 0 || (isUpper(id[0]) && isFrameIdChar(id[1]) && isFrameIdChar(id[2]) &&
                              isFrameIdChar(id[3]));
    };

    while (offset < tagEnd) {
        unsigned char header[10];
        if (file.read(offset, header, size_t(frameHeader)) != frameHeader)
            return;
        if (!isUpper(header[0]))
            return; // padding
        const int64_t contentOffset = offset + frameHeader;
        int64_t size = v2 ? bigEndian(header + 3, 3) : bigEndian(header + 4, 4);
        if (Version == 4) {
            // 2.4 sizes are synchsafe, though some taggers wrote plain numbers there.
            uint32_t safe = 0;
            if (synchsafe(header + 4, safe) && safe != size &&
                (leadsToFrame(contentOffset + safe) || !leadsToFrame(contentOffset + size)))
                size = safe;
        }
        Content content{};
        const int64_t wanted = std::min<int64_t>({size, kContentArea, tagEnd - contentOffset});
        if (wanted > 0 && file.read(contentOffset, content.data(), size_t(wanted)) < 0)
            return;
        const bool compressed = !v2 && (header[9] & 0x80);
        const int slot = compressed ? -1 : slotOf(header);
        if (slot >= 0 && content[0] <= 3) {
            contents[size_t(slot)] = content;
            // The zero behind the bytes read ends a text as the rest of the area would.
            lengths[size_t(slot)] = int(std::min<int64_t>(std::max<int64_t>(wanted, 0) + 1, kContentArea));
        }
        offset = contentOffset + size;
    }
}
