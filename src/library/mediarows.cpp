// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mediarows.h"

#include "common/formatting.h"
#include "common/localnames.h"
#include "common/textcompare.h"
#include "library/mymediadb.h"
#include "media/tracknumber.h"

namespace {

// A number as the list keeps it: one the library holds out of range (another program wrote it)
// is unknown.
uint16_t keptNumber(int32_t number)
{
    // Zero, negative numbers and numbers above TrackNumber::Highest all become 0, which the
    // record's uint16_t fields read as unknown.
    return number > 0 && number <= TrackNumber::Highest ? uint16_t(number) : 0;
}

} // namespace

void MediaRows::reserve(size_t rows, size_t textBytes)
{
    // This reserves record slots and arena bytes up front, so a large load grows neither of them
    // step by step.
    m_records.reserve(rows);
    m_texts.reserve(textBytes);
}

void MediaRows::shrink()
{
    m_records.shrink_to_fit();
    m_texts.shrink();
}

// Title and SHA-1 go into the shared arena as spans. Each recurring text goes through its own
// TextTable, which gives the number the record keeps.
template <typename Texts> MediaRows::Record MediaRows::recordOf(const Texts& texts, int32_t size, int icon)
{
    Record record;
    record.title = m_texts.add(texts.title);
    // The overload follows the type of texts.fileName: library bytes are kept as they are, and a
    // MediaRow's QString is encoded first.
    record.fileName = keepName(texts.fileName);
    record.sha1 = m_texts.add(texts.sha1);
    record.folder = m_folders.add(texts.folder);
    record.artist = m_artists.add(texts.artist);
    record.album = m_albums.add(texts.album);
    record.genre = m_genres.add(texts.genre);
    record.year = m_years.add(texts.year);
    record.quality = texts.quality;
    record.seconds = texts.seconds;
    record.size = size;
    record.icon = icon;
    record.track = keptNumber(texts.track);
    record.disc = keptNumber(texts.disc);
    return record;
}

TextArena::Span MediaRows::keepName(std::string_view bytes)
{
    return m_texts.addExact(bytes);
}

TextArena::Span MediaRows::keepName(const QString& name)
{
    const QByteArray bytes = EncodeFileName(name);
    // The name is encoded back to bytes, so a row that was handed out and stored again keeps the
    // bytes fileName() decoded.
    return m_texts.addExact({bytes.constData(), size_t(bytes.size())});
}

QString MediaRows::fileName(size_t row) const
{
    // The name is decoded from its stored bytes on each call.
    return DecodeFileName(m_texts.view(m_records[row].fileName));
}

void MediaRows::append(const MediaFields& fields, int icon)
{
    // MediaFields carries the size as fileSize and the icon separately, while a MediaRow carries
    // both itself.
    m_records.push_back(recordOf(fields, fields.fileSize, icon));
}

void MediaRows::append(const MediaRow& row)
{
    m_records.push_back(recordOf(row, row.size, row.icon));
}

void MediaRows::set(size_t row, const MediaRow& value)
{
    m_records[row] = recordOf(value, value.size, value.icon);
}

void MediaRows::setTrack(size_t row, int32_t track, int32_t disc)
{
    // Numbers read later are clamped in the same way as those of a new record.
    m_records[row].track = keptNumber(track);
    m_records[row].disc = keptNumber(disc);
}

void MediaRows::erase(size_t row)
{
    // Later records move down by one.
    m_records.erase(m_records.begin() + ptrdiff_t(row));
}

MediaRow MediaRows::row(size_t row) const
{
    const Record& r = m_records[row];
    // The row's texts are made afresh from the arena and the tables.
    return {title(row), artist(row), album(row),    genre(row), year(row), r.quality, r.seconds,
            r.size,     folder(row), fileName(row), r.icon,     sha1(row), r.track,   r.disc};
}

MediaRows::Order::Order(const MediaRows& rows, Field field) : m_rows(rows), m_field(field)
{
    // Only the fields whose texts live in a TextTable get ranks; the other fields compare their
    // values directly.
    switch (field) {
    case Field::Artist: m_ranks = rows.m_artists.ranks(); break;
    case Field::Album: m_ranks = rows.m_albums.ranks(); break;
    case Field::Genre: m_ranks = rows.m_genres.ranks(); break;
    case Field::Year: m_ranks = rows.m_years.ranks(); break;
    case Field::Folder:
        m_ranks = rows.m_folders.ranks();
        break;
    default: break;
    }
    if (field != Field::Album)
        return;
    // One number per row, its album's rank above its disc and track, read in a row where a
    // sort's every comparison would otherwise look up two records and their albums' ranks.
    m_places.reserve(rows.size());
    for (const Record& r : rows.m_records)
        m_places.push_back(uint64_t(m_ranks[r.album]) << 32 | uint32_t(r.disc) << 16 | r.track);
}

int MediaRows::compareTracks(const Record& x, const Record& y)
{
    // The disc decides first, and the track only within the same disc.
    return x.disc != y.disc ? CompareNumbers(x.disc, y.disc) : CompareNumbers(x.track, y.track);
}

uint32_t MediaRows::Order::rankOf(size_t row) const
{
    const Record& r = m_rows.m_records[row];
    switch (m_field) {
    case Field::Artist: return m_ranks[r.artist];
    case Field::Album: return m_ranks[r.album];
    case Field::Genre: return m_ranks[r.genre];
    case Field::Folder:
        return m_ranks[r.folder];
    // The default case is Year; compare calls rankOf only for the table-backed fields.
    default: return m_ranks[r.year];
    }
}

int MediaRows::Order::compare(size_t a, size_t b) const
{
    const Record& x = m_rows.m_records[a];
    const Record& y = m_rows.m_records[b];
    switch (m_field) {
    case Field::Title: return CompareLoweredUtf8(m_rows.m_texts.view(x.title), m_rows.m_texts.view(y.title));
    case Field::FileName:
        return CompareLoweredUtf8(m_rows.m_texts.view(x.fileName), m_rows.m_texts.view(y.fileName));
    case Field::Quality: return CompareNumbers(x.quality, y.quality);
    case Field::Size: return CompareNumbers(x.size, y.size);
    case Field::Track: return compareTracks(x, y);
    // Only the album rank, the high 32 bits, counts here; disc and track are left to within().
    case Field::Album: return CompareNumbers(int64_t(m_places[a] >> 32), int64_t(m_places[b] >> 32));
    case Field::Duration: {
        // Below a hundred hours the text is two digits each of hours, minutes and seconds, which
        // order as the number does.
        constexpr int32_t kTwoDigitHours = 100 * 3600;
        // Example: 59 and 3725 seconds both lie in range and compare as numbers. A negative time,
        // or one of a hundred hours or more, falls back to comparing the formatted texts.
        if (x.seconds >= 0 && x.seconds < kTwoDigitHours && y.seconds >= 0 && y.seconds < kTwoDigitHours)
            return CompareNumbers(x.seconds, y.seconds);
        return CompareLowered(FormatDuration(x.seconds), FormatDuration(y.seconds));
    }
    default: return CompareNumbers(rankOf(a), rankOf(b));
    }
}

int MediaRows::Order::within(size_t a, size_t b) const
{
    if (m_field != Field::Album)
        return 0;
    // The low 32 bits hold disc << 16 | track, so one comparison orders by disc and then by track.
    if (const uint32_t placeA = uint32_t(m_places[a]), placeB = uint32_t(m_places[b]); placeA != placeB)
        return CompareNumbers(placeA, placeB);
    const Record& x = m_rows.m_records[a];
    const Record& y = m_rows.m_records[b];
    // Songs with the same disc and track are ordered by title, then by file name.
    const int byTitle = CompareLoweredUtf8(m_rows.m_texts.view(x.title), m_rows.m_texts.view(y.title));
    return byTitle != 0
               ? byTitle
               : CompareLoweredUtf8(m_rows.m_texts.view(x.fileName), m_rows.m_texts.view(y.fileName));
}
