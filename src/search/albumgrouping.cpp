// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumgrouping.h"

#include <algorithm>
#include <tuple>

namespace {

quint64 resultKey(int32_t searchId, int32_t resultId)
{
    return (quint64(quint32(searchId)) << 32) | quint32(resultId);
}

// A text's hash in any letter case: equal for texts that QString::compare() with
// Qt::CaseInsensitive finds equal, without making a lowered copy of the text.
quint64 foldedHash(QStringView text, quint64 hash = 14695981039346656037ULL)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        c = c < 0x80 ? (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) : QChar::toCaseFolded(c);
        hash = (hash ^ c) * 1099511628211ULL;
    }
    return hash;
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Tracks in album order: by disc, then number; those without a number last, by title.
bool before(const AlbumTrack& a, const AlbumTrack& b)
{
    if ((a.track == 0) != (b.track == 0))
        return a.track != 0;
    if (a.disc != b.disc)
        return a.disc < b.disc;
    if (a.track != b.track)
        return a.track < b.track;
    return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
}

} // namespace

int32_t AlbumTrack::hosts() const
{
    int32_t most = 0;
    for (const AlbumResult& result : results)
        most = std::max(most, result.hosts);
    return most;
}

int Album::total() const
{
    return std::max({toldTotal, highestTrack, int(tracks.size())});
}

int32_t Album::hostCount() const
{
    return std::max(int32_t(hosts.size()), mostHosts);
}

int Album::rowOf(int track) const
{
    const auto it = std::find(order.begin(), order.end(), track);
    return it == order.end() ? -1 : int(it - order.begin());
}

std::pair<quint64, int> AlbumGrouping::find(const QString& artist, const QString& name) const
{
    quint64 key = foldedHash(name, foldedHash(artist) * 31 + 0x1F);
    for (;; ++key) {
        const auto it = m_byKey.constFind(key);
        if (it == m_byKey.cend())
            return {key, -1};
        const Album& album = at(*it);
        if (sameText(album.artist, artist) && sameText(album.album, name))
            return {key, *it};
    }
}

int AlbumGrouping::trackOf(const Album& album, const AlbumHit& hit, size_t titleKey) const
{
    if (hit.track > 0) {
        for (size_t i = 0; i < album.tracks.size(); ++i)
            if (album.tracks[i].track == hit.track && album.tracks[i].disc == hit.disc)
                return int(i);
    }
    // A title already known without its number takes the number now; one known under another
    // number is another track. Of tracks alike in title, the latest counts.
    for (size_t i = album.tracks.size(); i-- > 0;) {
        const AlbumTrack& titled = album.tracks[i];
        if (titled.titleKey == titleKey && sameText(titled.title, hit.title))
            return hit.track == 0 || titled.track == 0 ? int(i) : -1;
    }
    return -1;
}

AlbumGrouping::Placement AlbumGrouping::place(const AlbumHit& hit) const
{
    Placement placement;
    std::tie(placement.albumKey, placement.album) = find(hit.artist, hit.album);
    placement.titleKey = size_t(foldedHash(hit.title));
    placement.newAlbum = placement.album < 0;
    if (placement.newAlbum) {
        placement.album = int(m_albums.size());
        placement.newTrack = true;
        placement.row = 0;
        return placement;
    }
    const Album& album = at(placement.album);
    const int track = trackOf(album, hit, placement.titleKey);
    if (track >= 0) {
        const AlbumTrack& known = album.tracks[size_t(track)];
        if (known.results.size() >= size_t(MaxResultsPerTrack))
            return {};
        placement.row = album.rowOf(track);
        return placement;
    }
    if (album.tracks.size() >= size_t(MaxTracks))
        return {};
    AlbumTrack added;
    added.title = hit.title;
    added.track = hit.track;
    added.disc = hit.disc;
    placement.newTrack = true;
    placement.row = int(std::upper_bound(album.order.begin(), album.order.end(), added,
                                         [&](const AlbumTrack& value, int index) {
                                             return before(value, album.tracks[size_t(index)]);
                                         }) -
                        album.order.begin());
    return placement;
}

AlbumGrouping::Placement AlbumGrouping::add(const AlbumHit& hit, Placement placement)
{
    if (placement.album < 0)
        return placement;
    if (placement.newAlbum) {
        Album album;
        album.artist = hit.artist;
        album.album = hit.album;
        m_byKey.insert(placement.albumKey, placement.album);
        m_albums.push_back(std::move(album));
    }
    Album& album = m_albums[size_t(placement.album)];
    if (album.year.isEmpty())
        album.year = hit.year;
    int track = placement.newTrack ? int(album.tracks.size()) : album.order[size_t(placement.row)];
    if (placement.newTrack) {
        AlbumTrack added;
        added.title = hit.title;
        added.titleKey = placement.titleKey;
        album.tracks.push_back(std::move(added));
        album.order.insert(album.order.begin() + placement.row, track);
    }
    AlbumTrack& into = album.tracks[size_t(track)];
    if (into.track == 0 && hit.track > 0) {
        into.track = hit.track;
        into.disc = hit.disc;
        album.highestTrack = std::max(album.highestTrack, hit.track);
        album.toldTotal = std::max(album.toldTotal, hit.trackTotal);
        if (!placement.newTrack)
            placeInOrder(album, track);
    }
    if (hit.inLibrary && !into.inLibrary) {
        into.inLibrary = true;
        ++album.inLibrary;
    }
    into.results.push_back(hit.result);
    m_results.insert(resultKey(hit.result.searchId, hit.result.resultId), {placement.album, track});
    addSources(album, hit.result.sources, hit.result.hosts);
    countBitRate(album, hit.result.bitRate);
    placement.row = album.rowOf(track);
    return placement;
}

void AlbumGrouping::countBitRate(Album& album, int32_t bitRate)
{
    if (bitRate <= 0)
        return;
    const auto count = [&](int32_t rate) {
        const auto it = std::find_if(album.bitRates.begin(), album.bitRates.end(),
                                     [rate](const auto& seen) { return seen.first == rate; });
        return it == album.bitRates.end() ? nullptr : &it->second;
    };
    int* seen = count(bitRate);
    if (!seen) {
        album.bitRates.emplace_back(bitRate, 0);
        seen = &album.bitRates.back().second;
    }
    ++*seen;
    if (album.usualBitRate == 0 || *seen > *count(album.usualBitRate))
        album.usualBitRate = bitRate;
}

void AlbumGrouping::placeInOrder(Album& album, int track)
{
    album.order.erase(std::find(album.order.begin(), album.order.end(), track));
    const auto at = std::upper_bound(album.order.begin(), album.order.end(), track, [&](int a, int b) {
        return before(album.tracks[size_t(a)], album.tracks[size_t(b)]);
    });
    album.order.insert(at, track);
}

void AlbumGrouping::addSources(Album& album, const QStringList& sources, int32_t hosts)
{
    album.mostHosts = std::max(album.mostHosts, hosts);
    for (const QString& source : sources)
        album.hosts.insert(source);
}

AlbumGrouping::Placement AlbumGrouping::update(int32_t searchId, int32_t resultId, int32_t hosts,
                                               const QStringList& sources)
{
    const auto it = m_results.constFind(resultKey(searchId, resultId));
    if (it == m_results.cend())
        return {};
    const auto [albumIndex, track] = *it;
    Album& album = m_albums[size_t(albumIndex)];
    for (AlbumResult& result : album.tracks[size_t(track)].results) {
        if (result.searchId != searchId || result.resultId != resultId)
            continue;
        result.hosts = hosts;
        if (!sources.isEmpty())
            result.sources = sources;
    }
    addSources(album, sources, hosts);
    Placement placement;
    placement.album = albumIndex;
    placement.row = album.rowOf(track);
    return placement;
}

void AlbumGrouping::clear()
{
    m_albums.clear();
    m_byKey.clear();
    m_results.clear();
    m_downloads.clear();
}

void AlbumGrouping::setDownloading(int album, int track, int32_t downloadId)
{
    Album& into = m_albums[size_t(album)];
    into.fetching = true;
    into.tracks[size_t(track)].state = AlbumTrack::State::Downloading;
    m_downloads.insert(downloadId, {album, track});
}

AlbumGrouping::Placement AlbumGrouping::downloadCompleted(int32_t downloadId)
{
    const auto it = m_downloads.constFind(downloadId);
    if (it == m_downloads.cend())
        return {};
    const auto [albumIndex, track] = *it;
    m_downloads.erase(it);
    Album& album = m_albums[size_t(albumIndex)];
    AlbumTrack& done = album.tracks[size_t(track)];
    if (done.state != AlbumTrack::State::Complete) {
        done.state = AlbumTrack::State::Complete;
        ++album.complete;
    }
    Placement placement;
    placement.album = albumIndex;
    placement.row = album.rowOf(track);
    return placement;
}
