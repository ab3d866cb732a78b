// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/wishlistfile.h"

#include "common/fileutils.h"

#include <QFile>
#include <algorithm>

// Turns the wish list into text and back. encode writes each wish as one tab-separated line of
// fourteen fields, with its texts and lists percent-encoded UTF-8. parse splits bytes at newlines
// and hands each non-empty line to decodeLine, which checks every field before building a Wish.
// load reads the list's file through parse and appends the lines that failed to the aside file.
// Lines it could not append there are kept in m_unread and written back after the wishes on each
// save, so they stay in the list's file.
const QString WishlistFile::FileName = QStringLiteral("wishlist.dat");
const QString WishlistFile::AsideFileName = QStringLiteral("wishlist.bad");

namespace {

// The first field of every line; decodeLine refuses a line that starts with anything else.
const QByteArray kTag = "wish";
constexpr int kFields = 14;
constexpr int32_t kMostBitRate = 100000;
constexpr qint64 kMostSeconds = 253402300799; // the last second of the year 9999

QByteArray text(const QString& value)
{
    // Percent-encoding turns tabs, commas and newlines into escapes, so a text can never split a
    // field, a list item or a line.
    return value.toUtf8().toPercentEncoding();
}

QByteArray list(const QStringList& values)
{
    QByteArrayList parts;
    for (const QString& value : values)
        parts << text(value);
    // Items are joined by commas, which text() has already escaped inside each item, so splitting
    // the field on ',' gives the items back.
    return parts.join(',');
}

// Percent-encoded UTF-8 that decodes whole.
std::optional<QString> readText(const QByteArray& field)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(field);
    const QString value = QString::fromUtf8(bytes);
    // Invalid UTF-8 is replaced when decoded, so encoding it again differs from the bytes; such a
    // field is refused rather than read with replacement characters.
    if (value.toUtf8() != bytes)
        return std::nullopt;
    return value;
}

std::optional<QStringList> readList(const QByteArray& field, int most)
{
    QStringList values;
    // An empty field is an empty list, not a list of one empty item.
    if (field.isEmpty())
        return values;
    const QByteArrayList parts = field.split(',');
    // More items than most, for example more than Wish::MaxSeen in the seen list, refuses the
    // whole field.
    if (parts.size() > most)
        return std::nullopt;
    for (const QByteArray& part : parts) {
        const std::optional<QString> value = readText(part);
        // One empty item, or one that is not whole UTF-8, refuses the list.
        if (!value || value->isEmpty())
            return std::nullopt;
        values << *value;
    }
    return values;
}

// At most twelve digits keeps toLongLong far from overflow, and the digit check means it cannot
// fail; a value above most, say 100001 for a bit rate capped at 100000, is refused.
std::optional<qint64> readNumber(const QByteArray& field, qint64 most)
{
    // Plain decimal digits only: no sign, no blanks.
    if (field.isEmpty() || field.size() > 12)
        return std::nullopt;
    for (const char c : field)
        if (c < '0' || c > '9')
            return std::nullopt;
    const qint64 value = field.toLongLong();
    return value <= most ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<bool> readFlag(const QByteArray& field)
{
    // Only the exact texts "0" and "1" are flags; "true", "01" or blanks are refused.
    if (field == "0" || field == "1")
        return field == "1";
    return std::nullopt;
}

} // namespace

WishlistFile::WishlistFile(QString dataFolder) : m_dataFolder(std::move(dataFolder)) {}

QByteArray WishlistFile::encodeLine(const Wish& wish)
{
    // An invalid lastRun is written as 0, meaning never; a valid time at or before the epoch is
    // raised to 1 so it does not read back as never.
    const qint64 lastRun = wish.lastRun.isValid() ? std::max<qint64>(wish.lastRun.toSecsSinceEpoch(), 1) : 0;
    // The order of these fields is the order decodeLine reads them in, fields[0] to fields[13];
    // adding one means changing kFields and both sides.
    const QByteArrayList fields{kTag,
                                QByteArray::number(wish.mode),
                                wish.exact ? "1" : "0",
                                text(wish.text),
                                text(wish.second),
                                QByteArray::number(wish.minBitRate),
                                QByteArray::number(wish.maxSize),
                                wish.download ? "1" : "0",
                                QByteArray::number(int(wish.state)),
                                QByteArray::number(lastRun),
                                QByteArray::number(wish.found),
                                text(wish.lastFound),
                                list(wish.seen),
                                list(wish.tracks)};
    return fields.join('\t');
}

std::optional<Wish> WishlistFile::decodeLine(const QByteArray& line)
{
    // The length is checked before splitting, so an oversized line costs no field work.
    if (line.size() > MaxLine)
        return std::nullopt;
    const QByteArrayList fields = line.split('\t');
    // Exactly kFields fields: since texts escape their tabs, a stray tab can only come from a line
    // encodeLine did not write.
    if (fields.size() != kFields || fields[0] != kTag)
        return std::nullopt;
    // Each number is capped by its range (mode at Wish::Album, state at Done, sizes and counts at
    // INT32_MAX), so the casts below cannot overflow.
    const auto mode = readNumber(fields[1], Wish::Album);
    const auto exact = readFlag(fields[2]);
    const auto first = readText(fields[3]);
    const auto second = readText(fields[4]);
    const auto minBitRate = readNumber(fields[5], kMostBitRate);
    const auto maxSize = readNumber(fields[6], INT32_MAX);
    const auto download = readFlag(fields[7]);
    const auto state = readNumber(fields[8], int(Wish::State::Done));
    const auto lastRun = readNumber(fields[9], kMostSeconds);
    const auto found = readNumber(fields[10], INT32_MAX);
    const auto lastFound = readText(fields[11]);
    const auto seen = readList(fields[12], Wish::MaxSeen);
    const auto tracks = readList(fields[13], Wish::MaxTracks);
    // Any field that failed to read refuses the whole line, which then goes to badLines.
    if (!mode || !exact || !first || !second || !minBitRate || !maxSize || !download || !state || !lastRun ||
        !found || !lastFound || !seen || !tracks)
        return std::nullopt;
    // Each mode has its texts: the keywords or the artist, and the title or album of those modes.
    const bool twoTexts = *mode == Wish::Song || *mode == Wish::Album;
    // For Song or Album the second text must be set, and for the other modes it must be empty; a
    // Keywords wish carrying a title is refused.
    if (first->isEmpty() || second->isEmpty() == twoTexts)
        return std::nullopt;
    Wish wish;
    wish.mode = int(*mode);
    wish.exact = *exact;
    wish.text = *first;
    wish.second = *second;
    wish.minBitRate = int32_t(*minBitRate);
    wish.maxSize = int32_t(*maxSize);
    wish.download = *download;
    wish.state = Wish::State(*state);
    // 0 stands for never and leaves lastRun invalid, matching what encodeLine writes.
    if (*lastRun > 0)
        wish.lastRun = QDateTime::fromSecsSinceEpoch(*lastRun, Qt::UTC);
    wish.found = int(*found);
    wish.lastFound = *lastFound;
    wish.seen = *seen;
    wish.tracks = *tracks;
    return wish;
}

QByteArray WishlistFile::encode(const std::vector<Wish>& wishes)
{
    QByteArray bytes;
    for (const Wish& wish : wishes)
        bytes += encodeLine(wish) + '\n';
    return bytes;
}

WishlistFile::Contents WishlistFile::parse(const QByteArray& bytes)
{
    Contents contents;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // A last line without a newline runs to the end of the bytes.
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        // Lines ending in CR LF read like lines ending in LF.
        if (line.endsWith('\r'))
            line.chop(1);
        // Blank lines are neither wishes nor bad lines.
        if (line.isEmpty())
            continue;
        if (std::optional<Wish> wish = decodeLine(line))
            contents.wishes.push_back(std::move(*wish));
        else
            contents.badLines << line;
    }
    return contents;
}

std::vector<Wish> WishlistFile::load()
{
    Contents contents = parse(TFileUtils::LoadFileText(m_dataFolder + QLatin1Char('/') + FileName));
    if (!contents.badLines.isEmpty()) {
        // Opened to append, not overwrite, so bad lines from earlier loads stay in the aside file.
        QFile aside(m_dataFolder + QLatin1Char('/') + AsideFileName);
        const QByteArray lines = contents.badLines.join('\n') + '\n';
        // If the aside file cannot be opened, fully written or flushed, the lines are kept in
        // m_unread so save writes them back into the list's file instead of dropping them.
        if (!aside.open(QIODevice::WriteOnly | QIODevice::Append) || aside.write(lines) != lines.size() ||
            !aside.flush())
            m_unread = contents.badLines;
    }
    return std::move(contents.wishes);
}

bool WishlistFile::save(const std::vector<Wish>& wishes) const
{
    QByteArray bytes = encode(wishes);
    // The unread lines follow the wishes; the next load refuses them again, giving them another
    // try at the aside file.
    for (const QByteArray& line : m_unread)
        bytes += line + '\n';
    // Only whether the write succeeded is returned; save is const, so a failure leaves this object
    // as it was.
    return TFileUtils::SaveFileText(m_dataFolder + QLatin1Char('/') + FileName, bytes);
}
