// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/tracknumber.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>

namespace gnutella {

// What a hit may tell of a song beside its name.
struct AudioInfo {
    uint32_t bitRate = 0; // kbit/s, 0 when unknown
    uint32_t seconds = 0; // 0 when unknown
    QString title = {};
    QString artist = {};
    QString album = {};
    uint32_t track = 0;      // 1 to 999, 0 when unknown
    uint32_t trackTotal = 0; // the album's track count, from a track of "7/12"; 0 when unknown
    QString year = {};  // four digits, or empty
    QString genre = {};

    bool known() const
    {
        return bitRate || seconds || !title.isEmpty() || !artist.isEmpty() || !album.isEmpty() || track ||
               !year.isEmpty() || !genre.isEmpty();
    }
};

// The XML metadata block at the end of a query hit's private area: an <audios> element with an
// <audio> element per record, whose "index" attribute is the record's position in the hit.
// The block may start with "{deflate}" (zlib data follows) or "{}" / "{plaintext}" (plain XML).
class AudioXml final {
public:
    static constexpr int MaxEntries = 255;
    // The XML size is a 16-bit field of the trailer.
    static constexpr qsizetype MaxBlockBytes = 0xFFFF;
    static constexpr qsizetype MaxXmlBytes = 256 * 1024;
    // Texts are cut to this many characters; a track number beyond MaxTrack is not one.
    static constexpr qsizetype MaxTextLength = 256;
    static constexpr uint32_t MaxTrack = TrackNumber::Highest;

    // Record position -> what the block says of it; empty for anything unreadable.
    static std::map<int, AudioInfo> read(const QByteArray& block);
    // The block for the given records, deflated when that is smaller; empty when nothing is known
    // or the block would not fit its size field.
    static QByteArray write(const std::map<int, AudioInfo>& entries);

    // A year of four digits, also at the head of a date ("1999-05-01"); else empty.
    static QString yearOf(QStringView text);
};

} // namespace gnutella
