// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/id3v1.h"

#include "media/filereader.h"
#include "media/genres.h"

#include <cstring>

namespace {

constexpr int kTagLength = 128;

// Drops trailing bytes of code 32 or less, so zero padding and spaces both go: a 30-byte title
// "Song" followed by 26 zero bytes becomes "Song".
QString field(const unsigned char* bytes, int length)
{
    while (length > 0 && bytes[length - 1] <= 32)
        --length;
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes), length);
}

} // namespace

void TID3v1::Reset()
{
    Present = false;
    Title.clear();
    Artist.clear();
    Album.clear();
    Year.clear();
    GenreIndex = 255;
    Track = 0;
}

bool TID3v1::LoadFromFile(const QString& path)
{
    FileReader file(path);
    return LoadFromReader(file);
}

bool TID3v1::LoadFromReader(FileReader& file)
{
    Reset();
    if (!file.isOpen() || file.size() < kTagLength)
        return false;
    unsigned char tag[kTagLength];
    if (file.read(file.size() - kTagLength, tag, kTagLength) != kTagLength)
        return false;
    if (std::memcmp(tag, "TAG", 3) != 0)
        return true;
    Present = true;
    // The layout is fixed: title at 3, artist at 33 and album at 63, each 30 bytes long, then the
    // year at 93 for 4 bytes, the comment from 97, and the genre in the last byte.
    Title = field(tag + 3, 30);
    Artist = field(tag + 33, 30);
    Album = field(tag + 63, 30);
    Year = field(tag + 93, 4);
    // The raw byte is kept; GenreName turns it into a name only for 0 to 147.
    GenreIndex = tag[127];
    // ID3v1.1: a zero byte ends the comment early, and the byte behind it is the track.
    Track = tag[125] == 0 ? tag[126] : 0;
    return true;
}

QString TID3v1::GenreName() const
{
    return GenreNameOf(GenreIndex);
}
