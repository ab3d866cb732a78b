// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/audioxml.h"

#include "gnutella/protocol/linkcompression.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <zlib.h>

namespace gnutella {

namespace {

const QByteArray kDeflated = "{deflate}";
const QByteArray kPlain = "{plaintext}";
const QByteArray kEmptyMark = "{}";

// The XML text of a block, or empty when it is compressed badly or inflates beyond the limit.
QByteArray xmlOf(QByteArray block)
{
    while (block.endsWith('\0'))
        block.chop(1);
    if (block.startsWith(kDeflated)) {
        Inflater inflater;
        QByteArray xml;
        if (!inflater.inflate(block.mid(kDeflated.size()), xml) || xml.size() > AudioXml::MaxXmlBytes)
            return {};
        return xml;
    }
    if (block.startsWith(kPlain))
        return block.mid(kPlain.size());
    if (block.startsWith(kEmptyMark))
        return block.mid(kEmptyMark.size());
    return block;
}

uint32_t numberOf(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    bool ok = false;
    // Some write "128.0" or " 128 ".
    const double value = attributes.value(name).trimmed().toDouble(&ok);
    return ok && value > 0 && value < 1e9 ? uint32_t(value) : 0;
}

QString textOf(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    return attributes.value(name).left(AudioXml::MaxTextLength).trimmed().toString();
}

bool allDigits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

} // namespace

QString AudioXml::yearOf(QStringView text)
{
    text = text.trimmed();
    if (!allDigits(text.left(4)) || text.size() < 4 || (text.size() > 4 && text[4].isDigit()))
        return {};
    return text.left(4).toString();
}

std::map<int, AudioInfo> AudioXml::read(const QByteArray& block)
{
    std::map<int, AudioInfo> entries;
    if (block.size() > MaxBlockBytes)
        return entries;
    QXmlStreamReader xml(xmlOf(block));
    int order = 0;
    while (!xml.atEnd() && int(entries.size()) < MaxEntries) {
        if (xml.readNext() != QXmlStreamReader::StartElement ||
            xml.name().compare(QLatin1String("audio"), Qt::CaseInsensitive) != 0)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        bool indexed = false;
        const int index = attributes.value(QLatin1String("index")).toInt(&indexed);
        const int at = indexed ? index : order;
        ++order;
        if (at < 0 || at >= MaxEntries)
            continue;
        AudioInfo info;
        info.bitRate = numberOf(attributes, QLatin1String("bitrate"));
        info.seconds = numberOf(attributes, QLatin1String("seconds"));
        info.title = textOf(attributes, QLatin1String("title"));
        info.artist = textOf(attributes, QLatin1String("artist"));
        info.album = textOf(attributes, QLatin1String("album"));
        // "7" or "7/12"; no number at all is better than a wrong one.
        const TrackNumber track = TrackNumber::Parse(attributes.value(QLatin1String("track")));
        info.track = uint32_t(track.number);
        info.trackTotal = uint32_t(track.total);
        info.year = yearOf(attributes.value(QLatin1String("year")));
        info.genre = textOf(attributes, QLatin1String("genre"));
        if (info.known())
            entries.emplace(at, info);
    }
    // A block broken half way still gave what it held before the break.
    return entries;
}

QByteArray AudioXml::write(const std::map<int, AudioInfo>& entries)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("audios"));
    bool any = false;
    for (const auto& [index, info] : entries) {
        if (!info.known() || index < 0 || index >= MaxEntries)
            continue;
        any = true;
        writer.writeStartElement(QStringLiteral("audio"));
        if (!info.title.isEmpty())
            writer.writeAttribute(QStringLiteral("title"), info.title);
        if (!info.artist.isEmpty())
            writer.writeAttribute(QStringLiteral("artist"), info.artist);
        if (!info.album.isEmpty())
            writer.writeAttribute(QStringLiteral("album"), info.album);
        if (info.track && info.track <= MaxTrack)
            writer.writeAttribute(QStringLiteral("track"), QString::number(info.track));
        if (!info.year.isEmpty())
            writer.writeAttribute(QStringLiteral("year"), info.year);
        if (!info.genre.isEmpty())
            writer.writeAttribute(QStringLiteral("genre"), info.genre);
        if (info.bitRate)
            writer.writeAttribute(QStringLiteral("bitrate"), QString::number(info.bitRate));
        if (info.seconds)
            writer.writeAttribute(QStringLiteral("seconds"), QString::number(info.seconds));
        writer.writeAttribute(QStringLiteral("index"), QString::number(index));
        writer.writeEndElement();
    }
    writer.writeEndDocument();
    if (!any)
        return {};
    uLongf packedSize = compressBound(uLong(xml.size()));
    QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
    QByteArray block = xml;
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(xml.constData()), uLong(xml.size()),
                  Z_BEST_COMPRESSION) == Z_OK &&
        qsizetype(packedSize) + kDeflated.size() < xml.size())
        block = kDeflated + packed.left(qsizetype(packedSize));
    // Ends with a NUL, as servents that read it as a C string expect.
    block.append('\0');
    return block.size() <= MaxBlockBytes ? block : QByteArray();
}

} // namespace gnutella
