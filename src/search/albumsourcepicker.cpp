// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumsourcepicker.h"

#include "search/albumgrouping.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// How many of the album's tracks each host holds, each track counted once per host.
QHash<QString, int> tracksByHost(const Album& album)
{
    // Hosts are gathered per track into a set first, so a host offering one track through several
    // results counts once for it; e.g. host A in two results of track 1 and in one of track 2 ends
    // at A = 2.
    QHash<QString, int> held;
    for (const AlbumTrack& track : album.tracks) {
        QSet<QString> hosts;
        for (const AlbumResult& result : track.results)
            for (const QString& source : result.sources)
                hosts.insert(source);
        for (const QString& host : hosts)
            ++held[host];
    }
    return held;
}

// The highest album-wide count among the result's sources; 0 when it has no sources or none of
// them is in the map.
int bestHost(const AlbumResult& result, const QHash<QString, int>& held)
{
    int best = 0;
    for (const QString& source : result.sources)
        best = std::max(best, held.value(source));
    return best;
}

} // namespace

std::vector<AlbumSourcePicker::Pick> AlbumSourcePicker::pick(const Album& album)
{
    const QHash<QString, int> held = tracksByHost(album);
    std::vector<Pick> picks;
    for (const int index : album.order) {
        const AlbumTrack& track = album.tracks[size_t(index)];
        if (track.inLibrary || track.state != AlbumTrack::State::Wanted || track.results.empty())
            continue;
        // When no result is at the usual rate the filter below is off and every result competes,
        // so at least one result always passes and chosen is set before the push.
        const bool anyAtUsualRate =
            std::any_of(track.results.begin(), track.results.end(),
                        [&](const AlbumResult& r) { return r.bitRate == album.usualBitRate; });
        const AlbumResult* chosen = nullptr;
        for (const AlbumResult& result : track.results) {
            if (anyAtUsualRate && result.bitRate != album.usualBitRate)
                continue;
            // A later result replaces chosen only by a strict gain, so ties on both counts keep
            // the earlier result.
            if (!chosen || result.hosts > chosen->hosts ||
                (result.hosts == chosen->hosts && bestHost(result, held) > bestHost(*chosen, held)))
                chosen = &result;
        }
        picks.push_back({index, chosen->searchId, chosen->resultId});
    }
    return picks;
}
