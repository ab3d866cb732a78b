// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumnameshape.h"

#include "common/formatting.h"
#include "common/stringutils.h"

#include <QStringList>
#include <algorithm>

namespace {

const QString kJoin = QStringLiteral(" - ");

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number of the digits of text from `at` on (leading zeros skipped), moving `at` past them;
// -1 when there are none or more than `most` significant ones.
int readNumber(QStringView text, qsizetype& at, int most)
{
    const qsizetype start = at;
    while (at < text.size() && text[at] == QLatin1Char('0'))
        ++at;
    const qsizetype significant = at;
    while (at < text.size() && isDigit(text[at]) && at - significant <= most)
        ++at;
    if (at == start || at - significant > most)
        return -1;
    int value = 0;
    for (qsizetype i = significant; i < at; ++i)
        value = value * 10 + text[i].digitValue();
    return value;
}

// "CD1", "cd 2", "Disc 3", "Disk04": the disc's number, or 0.
int discOf(QStringView field)
{
    // Most fields start with neither word: one look at the first letter tells.
    const char16_t first = field.isEmpty() ? 0 : field.front().toLower().unicode();
    if (first != u'c' && first != u'd')
        return 0;
    qsizetype at = 0;
    if (field.startsWith(u"cd", Qt::CaseInsensitive))
        at = 2;
    else if (field.startsWith(u"disc", Qt::CaseInsensitive) || field.startsWith(u"disk", Qt::CaseInsensitive))
        at = 4;
    else
        return 0;
    while (at < field.size() && field[at].isSpace())
        ++at;
    const int disc = readNumber(field, at, 2);
    return at == field.size() && disc > 0 && disc <= AlbumNameShape::MaxDisc ? disc : 0;
}

// A field that is a number alone: the track, when a title follows it; else 0.
int trackField(QStringView field)
{
    qsizetype at = 0;
    const int track = readNumber(field, at, 3);
    return at == field.size() && track <= AlbumNameShape::MaxTrack ? std::max(track, 0) : 0;
}

// A title led by its number and a dot ("01. Title"), or, in a name of one field, by two digits
// alone ("01 Title"); elsewhere, and with one digit, it is as likely an artist or a title that
// starts with a number ("50 Cent - 21 Questions", "2 Become 1"). The track, or 0.
int numberedTitle(QStringView field, bool alone, QString& title)
{
    qsizetype at = 0;
    const int track = readNumber(field, at, 3);
    if (track <= 0 || track > AlbumNameShape::MaxTrack || at >= field.size())
        return 0;
    const bool dotted = field[at] == QLatin1Char('.');
    const bool twoDigits = alone && at >= 2 && field[at].isSpace();
    if (dotted)
        ++at;
    if (!(dotted || twoDigits) || at >= field.size() || !field[at].isSpace())
        return 0;
    title = TStringUtils::TrimControls(field.mid(at)).toString();
    return title.isEmpty() ? 0 : track;
}

// Fields of a name split at its dashes: at " - " when it has one, so that "Jay-Z - Album" keeps
// its artist whole; empty fields are dropped. They are views into the text, trimmed: only the
// parts a name turns out to have are copied.
using Fields = QList<QStringView>;

Fields fieldsOf(QStringView text)
{
    const QStringView dash = text.contains(kJoin) ? QStringView(kJoin) : QStringView(u"-");
    Fields fields;
    for (const QStringView field : text.tokenize(dash)) {
        const QStringView trimmed = TStringUtils::TrimControls(field);
        if (!trimmed.isEmpty())
            fields << trimmed;
    }
    return fields;
}

// The fields from `from` to before `to`, joined as a name joins them.
QString joined(const Fields& fields, qsizetype from, qsizetype to)
{
    // Made at its length: an album keeps its tracks' titles.
    qsizetype length = 0;
    for (qsizetype i = from; i < to; ++i)
        length += (i > from ? kJoin.size() : 0) + fields[i].size();
    QString text;
    text.reserve(length);
    for (qsizetype i = from; i < to; ++i) {
        if (i > from)
            text += kJoin;
        text += fields[i];
    }
    return text;
}

// The folders above the file, a name from the network separating them by '/' or '\'.
QStringList foldersOf(const QString& name)
{
    QStringList folders;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] != QLatin1Char('/') && name[i] != QLatin1Char('\\'))
            continue;
        const QString folder = TStringUtils::TrimControls(name.mid(start, i - start));
        if (!folder.isEmpty())
            folders << folder;
        start = i + 1;
    }
    return folders;
}

// The album, and the artist when the name lacks it, from the folders above the file:
// ".../Artist/Album/01 - Title", ".../Artist - Album/CD2/01 - Title".
void readFolders(QStringList folders, AlbumNameShape::Parts& parts)
{
    if (!folders.isEmpty() && discOf(folders.last()) > 0) {
        const int disc = discOf(folders.takeLast());
        parts.disc = parts.disc > 0 ? parts.disc : disc;
    }
    if (folders.isEmpty())
        return;
    const QString last = folders.takeLast();
    const Fields album = fieldsOf(last);
    if (album.size() >= 2 && parts.artist.isEmpty()) {
        parts.artist = album.first().toString();
        parts.album = joined(album, 1, album.size());
        return;
    }
    parts.album = joined(album, 0, album.size());
    if (parts.artist.isEmpty() && !folders.isEmpty()) {
        const Fields artist = fieldsOf(folders.last());
        parts.artist = joined(artist, 0, artist.size());
    }
}

} // namespace

AlbumNameShape::Parts AlbumNameShape::read(const QString& name)
{
    QString clean = name;
    clean.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Most names carry no number at all: they fit no shape.
    if (!std::any_of(clean.cbegin(), clean.cend(), isDigit))
        return {};
    const QString fileTitle = FileTitle(clean);
    Fields fields = fieldsOf(fileTitle);

    Parts parts;
    for (qsizetype i = 0; i < fields.size();) {
        const int disc = parts.disc == 0 ? discOf(fields[i]) : 0;
        if (disc > 0) {
            parts.disc = disc;
            fields.removeAt(i);
        } else {
            ++i;
        }
    }
    qsizetype at = -1;
    for (qsizetype i = 0; i < fields.size() && at < 0; ++i) {
        const int alone = i + 1 < fields.size() ? trackField(fields[i]) : 0;
        QString title;
        const int led = alone > 0 ? 0 : numberedTitle(fields[i], fields.size() == 1, title);
        if (alone > 0) {
            parts.track = alone;
            parts.title = joined(fields, i + 1, fields.size());
        } else if (led > 0) {
            parts.track = led;
            parts.title = i + 1 < fields.size() ? title + kJoin + joined(fields, i + 1, fields.size()) : title;
        } else {
            continue;
        }
        at = i;
    }
    if (at < 0)
        return {};
    if (at >= 1)
        parts.artist = fields.first().toString();
    if (at >= 2)
        parts.album = joined(fields, 1, at);
    if (parts.album.isEmpty())
        readFolders(foldersOf(clean), parts);
    return parts;
}
