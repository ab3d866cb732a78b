// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/replaygainlookup.h"

#include "media/id3v2.h"

namespace {

// Enough for the songs around the one playing; beyond it the kept tags are read again.
constexpr int kKeptFiles = 32;

} // namespace

double ReplayGainLookup::GainFor(const PlayQueue& queue, int row, ReplayGainMode mode)
{
    const QString path = queue.PathAt(row);
    if (mode == ReplayGainMode::Off || path.isEmpty())
        return 0;
    // Copies: reading another file's tag may let the kept ones go.
    const QString album = tagsOf(path).album;
    bool albumInOrder = false;
    if (mode == ReplayGainMode::Album && !album.isEmpty()) {
        for (int step : {-1, 1}) {
            const int other = queue.Neighbour(row, step);
            if (other >= 0 && tagsOf(queue.PathAt(other)).album.compare(album, Qt::CaseInsensitive) == 0)
                albumInOrder = true;
        }
    }
    return tagsOf(path).gain.Decibels(albumInOrder);
}

double ReplayGainLookup::GainFor(const QString& path, ReplayGainMode mode)
{
    return mode == ReplayGainMode::Off ? 0 : tagsOf(path).gain.Decibels(false);
}

const ReplayGainLookup::Tags& ReplayGainLookup::tagsOf(const QString& path)
{
    if (const auto found = m_read.constFind(path); found != m_read.constEnd())
        return *found;
    if (m_read.size() >= kKeptFiles)
        m_read.clear();
    Tags tags;
    TID3v2 tag;
    if (tag.LoadFromFile(path))
        tags.album = tag.Album;
    tags.gain.LoadFromFile(path);
    return *m_read.insert(path, tags);
}
