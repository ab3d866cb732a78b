// SPDX-License-Identifier: GPL-3.0-or-later
// Track and disc numbers, as the text frames of a tag hold them.
#include "media/tracknumber.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TrackNumber read = TrackNumber::Parse(text);
    const auto known = [](int32_t part) { return part >= 0 && part <= TrackNumber::Highest; };
    if (!known(read.number) || !known(read.total) || (read.total != 0 && read.number > read.total))
        __builtin_trap();
    // What was read, written back, reads the same.
    const QString written = QString::number(read.number) + QLatin1Char('/') + QString::number(read.total);
    const TrackNumber again = TrackNumber::Parse(written);
    if (again.number != read.number || again.total != read.total)
        __builtin_trap();
    return 0;
}
