// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/tracknumber.h"

#include <optional>

namespace {

// Leading zeros ("07") are common; a longer run of digits is noise, not a number.
constexpr qsizetype kMostDigits = 4;

// The value of a run of ASCII digits, blanks around it allowed; none for any other text.
std::optional<int32_t> digitsOf(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > kMostDigits)
        return std::nullopt;
    int32_t value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

int32_t inRange(int32_t value)
{
    return value <= TrackNumber::Highest ? value : 0;
}

} // namespace

TrackNumber TrackNumber::Parse(QStringView text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {inRange(digitsOf(text).value_or(0)), 0};
    // Either side not a number ("a/3", "3/x", "1/2/3") leaves no part to trust; a total left
    // out ("3/") leaves the number.
    const std::optional<int32_t> number = digitsOf(text.left(slash));
    const QStringView rest = text.mid(slash + 1);
    const std::optional<int32_t> total =
        rest.trimmed().isEmpty() ? std::optional<int32_t>(0) : digitsOf(rest);
    if (!number || !total)
        return {};
    const TrackNumber read{inRange(*number), inRange(*total)};
    if (read.total != 0 && read.number > read.total)
        return {};
    return read;
}
