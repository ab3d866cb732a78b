// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/id3v2replaygain.h"

#include "media/filereader.h"
#include "media/id3v2frames.h"
#include "media/id3v2text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A description and a number fit well within this; longer frames are not ReplayGain values.
constexpr int64_t kMaxFrameBytes = 256;
// A value must lie within these bounds to be accepted: gains from -60 to +60 dB, and peaks from 0
// to 100 times full scale.
constexpr double kMaxGain = 60;
constexpr double kMaxPeak = 100;

// Traced: " -6.20 dB" is trimmed, loses "dB", is trimmed again to "-6.20" and gives -6.2. Input
// such as "loud", or "75" as a gain, gives no value.
std::optional<double> parseNumber(QString text, double low, double high)
{
    text = text.trimmed();
    if (text.endsWith(QLatin1String("db"), Qt::CaseInsensitive))
        text.chop(2);
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> ID3v2ReplayGain::ParseGain(const QString& text)
{
    return parseNumber(text, -kMaxGain, kMaxGain);
}

std::optional<double> ID3v2ReplayGain::ParsePeak(const QString& text)
{
    return parseNumber(text, 0, kMaxPeak);
}

double ID3v2ReplayGain::Decibels(bool album) const
{
    // Asking for the album value falls back to the track's when no album gain was read. The peak
    // then comes from the same source as the gain.
    const bool useAlbum = album && AlbumGain;
    const std::optional<double> gain = useAlbum ? AlbumGain : TrackGain;
    if (!gain)
        return 0;
    // Worked: a gain of +3 with a peak of 0.891 is capped at -20*log10(0.891), about 1.0 dB. With
    // a peak of 0.5 the cap is about 6.02, so a gain of -6.2 stays. A missing or non-positive peak
    // leaves the gain as it is.
    const std::optional<double> peak = useAlbum ? AlbumPeak : TrackPeak;
    // The loudest sample, raised by the gain, stays at or below full scale.
    if (peak && *peak > 0)
        return std::min(*gain, -20 * std::log10(*peak));
    return *gain;
}

bool ID3v2ReplayGain::LoadFromFile(const QString& path)
{
    FileReader file(path);
    return LoadFromReader(file);
}

bool ID3v2ReplayGain::LoadFromReader(FileReader& file)
{
    *this = ID3v2ReplayGain();
    ID3v2TagHeader header;
    const ID3v2Start start = ReadID3v2TagHeader(file, header);
    if (start != ID3v2Start::Tag)
        return start == ID3v2Start::NoTag;

    ID3v2Frames frames(file, header.version, header.flags, header.end);
    ID3v2Frame frame;
    while (frames.next(frame)) {
        // The four-byte compare also matches 2.2 ids, whose fourth byte is zero, like the
        // terminator of "TXX".
        if (std::memcmp(frame.id, header.version == 2 ? "TXX" : "TXXX", 4) != 0)
            continue;
        ID3v2Content located;
        if (!LocateID3v2Content(frame, header.version, header.flags & 0x80, header.end, located) ||
            located.size > kMaxFrameBytes)
            continue;
        QByteArray content(qsizetype(located.size), Qt::Uninitialized);
        if (file.read(located.offset, content.data(), size_t(content.size())) != content.size())
            continue;
        if (located.unsynchronised)
            ResynchroniseID3v2(content);
        // The encoding byte, a zero-ended description, then the value in the same encoding.
        const auto* bytes = reinterpret_cast<const unsigned char*>(content.constData());
        const int length = int(content.size());
        if (length < 2 || bytes[0] > 3)
            continue;
        const int valueAt = EndOfID3v2Text(bytes[0], bytes, 1, length);
        if (valueAt < 0)
            continue;
        const QString description = DecodeID3v2Text(bytes, valueAt).toUpper();
        // The encoding byte is put back in front of the value so that the value decodes in the
        // same encoding as the description.
        const QByteArray value = content.left(1) + content.mid(valueAt);
        const QString text =
            DecodeID3v2Text(reinterpret_cast<const unsigned char*>(value.constData()), int(value.size()));
        // Other descriptions are ignored. A later frame with the same description replaces the
        // earlier value, and if its text does not parse, the value becomes absent again.
        if (description == QLatin1String("REPLAYGAIN_TRACK_GAIN"))
            TrackGain = ParseGain(text);
        else if (description == QLatin1String("REPLAYGAIN_ALBUM_GAIN"))
            AlbumGain = ParseGain(text);
        else if (description == QLatin1String("REPLAYGAIN_TRACK_PEAK"))
            TrackPeak = ParsePeak(text);
        else if (description == QLatin1String("REPLAYGAIN_ALBUM_PEAK"))
            AlbumPeak = ParsePeak(text);
    }
    return true;
}
