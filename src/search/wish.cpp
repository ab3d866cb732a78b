// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/wish.h"

#include "common/textcompare.h"

QString Wish::query() const
{
    return mode == Album ? text + QLatin1Char(' ') + second : text;
}

void Wish::noteSeen(const QString& key)
{
    if (hasSeen(key))
        return;
    seen << key;
    while (seen.size() > MaxSeen)
        seen.removeFirst();
}

void Wish::noteTrack(const QString& title)
{
    if (title.isEmpty() || tracks.size() >= MaxTracks)
        return;
    const QString lowered = LowerAscii(title);
    for (const QString& known : std::as_const(tracks))
        if (LowerAscii(known) == lowered)
            return;
    tracks << title;
}
