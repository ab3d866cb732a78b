// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/wishmatcher.h"

#include "common/textcompare.h"

#include <QRegularExpression>

namespace {

bool within(const QString& text, const QString& part, bool exact)
{
    if (part.isEmpty())
        return false;
    return exact ? LowerAscii(text) == LowerAscii(part) : LowerAscii(text).contains(LowerAscii(part));
}

} // namespace

bool WishMatcher::fits(const Wish& wish, const WishFind& find)
{
    switch (wish.mode) {
    case Wish::Keywords: {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList words = wish.text.split(blanks, Qt::SkipEmptyParts);
        // A text of only blanks splits into no words, and such a wish fits nothing.
        if (words.isEmpty())
            return false;
        // Underscores in the name count as spaces. For example, "Blue_Moon.mp3" becomes "blue
        // moon.mp3", which holds both words of the wish "Blue Moon".
        QString name = LowerAscii(find.fileName);
        name.replace(QLatin1Char('_'), QLatin1Char(' '));
        for (const QString& word : words)
            if (!name.contains(LowerAscii(word)))
                return false;
        return true;
    }
    case Wish::Artist:
        return within(find.artist, wish.text, wish.exact);
    case Wish::Song:
        return within(find.artist, wish.text, wish.exact) && within(find.title, wish.second, wish.exact);
    case Wish::Album:
        return within(find.artist, wish.text, wish.exact) && within(find.album, wish.second, wish.exact);
    default:
        return false;
    }
}

bool WishMatcher::passesFilters(const Wish& wish, const WishFind& find)
{
    // Example: a wish with a lowest bit rate of 192 rejects a find at 128 but lets one at 0
    // through. A maxSize of 0 or less sets no size limit.
    if (wish.minBitRate > 0 && find.bitRate > 0 && find.bitRate < wish.minBitRate)
        return false;
    return wish.maxSize <= 0 || find.size <= wish.maxSize;
}

bool WishMatcher::better(const WishFind& a, const WishFind& b)
{
    if (a.hosts != b.hosts)
        return a.hosts > b.hosts;
    return a.bitRate > b.bitRate;
}

QString WishMatcher::seenKey(const WishFind& find)
{
    // The URN is lowered so that a change of case does not make one file count twice. Without a
    // URN the key is the lowered name, a bar and the size, such as "song.mp3|4000000".
    if (!find.sha1Urn.isEmpty())
        return find.sha1Urn.toLower();
    return LowerAscii(find.fileName) + QLatin1Char('|') + QString::number(find.size);
}
