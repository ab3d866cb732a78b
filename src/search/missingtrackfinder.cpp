// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/missingtrackfinder.h"

#include "platform/searchhost.h"
#include "search/albumresultsmodel.h"

#include <QRegularExpression>
#include <QSet>

namespace {

bool same(const QString& a, const QString& b)
{
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

// A host that can be asked directly ("ip:port"); a firewalled host is known by its GUID only.
bool browsable(const QString& source)
{
    static const QRegularExpression address(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}:\\d{1,5}$"));
    return address.match(source).hasMatch();
}

} // namespace

MissingTrackFinder::MissingTrackFinder(SearchHost& host, AlbumResultsModel& albums) : m_host(host), m_albums(albums)
{
}

void MissingTrackFinder::find(int album)
{
    endAll();
    const Album& wanted = m_albums.albums().at(album);
    QSet<QString> browsed;
    for (const QString& source : wanted.hosts) {
        if (browsed.size() >= MaxBrowses)
            break;
        if (browsable(source) && !browsed.contains(source)) {
            browsed.insert(source);
            m_searches.insert(m_host.SearchBrowse(source), album);
        }
    }
    int searches = 0;
    for (const int index : wanted.order) {
        const AlbumTrack& track = wanted.tracks[size_t(index)];
        if (track.inLibrary || track.state == AlbumTrack::State::Complete || searches >= MaxSearches)
            continue;
        m_searches.insert(m_host.SearchStart(wanted.artist + QLatin1Char(' ') + track.title), album);
        ++searches;
    }
}

bool MissingTrackFinder::take(int32_t searchId, AlbumHit hit)
{
    const int album = m_searches.value(searchId, -1);
    if (album < 0)
        return false;
    const Album& wanted = m_albums.albums().at(album);
    if (!same(hit.artist, wanted.artist))
        return false;
    if (!same(hit.album, wanted.album)) {
        const bool knownTitle = std::any_of(wanted.tracks.begin(), wanted.tracks.end(),
                                            [&](const AlbumTrack& track) { return same(track.title, hit.title); });
        if (!hit.album.isEmpty() || !knownTitle)
            return false;
    }
    hit.artist = wanted.artist;
    hit.album = wanted.album;
    return m_albums.add(hit);
}

void MissingTrackFinder::endAll()
{
    for (auto it = m_searches.cbegin(); it != m_searches.cend(); ++it)
        m_host.SearchEnd(it.key());
    m_searches.clear();
}
