// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/stringutils.h"

QString TStringUtils::TrimControls(const QString& text)
{
    const QStringView trimmed = TrimControls(QStringView(text));
    // When nothing was trimmed, the given string is returned as it is rather than copied out of
    // the view.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QStringView TStringUtils::TrimControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// Fields are counted from 1 as separators are found. For "a--b" at "-", index 2 gives "", and
// index 4 finds no separator after field 3, so it gives an empty string.
QString TStringUtils::GetToken(const QString& text, const QString& separator, int index)
{
    if (text.isEmpty() || separator.isEmpty() || index < 1)
        return {};
    qsizetype position = 0;
    for (int field = 1;; ++field) {
        const qsizetype found = text.indexOf(separator, position);
        // The field is tested before found: the last field has no separator after it and runs to
        // the end of text.
        if (field == index)
            return found < 0 ? text.mid(position) : text.mid(position, found - position);
        if (found < 0)
            return {};
        position = found + separator.size();
    }
}
