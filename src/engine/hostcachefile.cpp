// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/hostcachefile.h"

#include "common/fileutils.h"
#include "common/stringutils.h"

#include <QCollator>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The file's text without leading and trailing white space and control characters.
QString trimmedContent(const QString& path)
{
    return TStringUtils::TrimControls(QString::fromUtf8(TFileUtils::LoadFileText(path)));
}

} // namespace

void MergeHostCacheFile(const QString& file, const QString& defaultFile)
{
    // The file's own lines come first, with CR LF between the two texts only when the file has
    // content. This ordering is why the file's letter case wins when a line repeats.
    QString text = trimmedContent(file);
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    text += trimmedContent(defaultFile);

    QStringList lines;
    if (!text.isEmpty()) {
        // CR LF, a lone CR and a lone LF each end a line, so both texts split the same way
        // whichever convention they use.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        lines = text.split(lineBreak);
        // A break at the very end closes the last line; it starts no empty one.
        if (lines.last().isEmpty())
            lines.removeLast();
    }
    // sorted stays ordered after every insertion because each line goes in at its lower_bound
    // under the case-insensitive collator.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList sorted;
    for (const QString& line : std::as_const(lines)) {
        const auto place = std::lower_bound(sorted.begin(), sorted.end(), line,
                                            [&](const QString& a, const QString& b) {
                                                return collator.compare(a, b) < 0;
                                            });
        // A line that compares equal to one already kept is skipped: "Host:6346" is dropped after
        // "host:6346" is in.
        if (place != sorted.end() && collator.compare(*place, line) == 0)
            continue;
        sorted.insert(place, line);
    }
    // Every line, the last one included, ends with CR LF; when nothing was merged, the file is
    // written empty.
    QByteArray out;
    for (const QString& line : std::as_const(sorted))
        out += line.toUtf8() + "\r\n";
    TFileUtils::SaveFileText(file, out);
}
