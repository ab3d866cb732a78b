// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/missingtrackfinder.h"

#include "platform/searchhost.h"
#include "search/albumresultsmodel.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

bool same(const QString& a, const QString& b)
{
    // Whitespace is collapsed and trimmed, and case is ignored: "The  Band " and "the band"
    // compare equal.
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

// A host that can be asked directly ("ip:port"); a firewalled host is known by its GUID only.
bool browsable(const QString& source)
{
    static const QRegularExpression address(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}:\\d{1,5}$"));
    return address.match(source).hasMatch();
}

} // namespace

MissingTrackFinder::MissingTrackFinder(SearchHost& host, AlbumResultsModel& albums)
    : m_host(host), m_albums(albums)
{
}

void MissingTrackFinder::find(int album)
{
    // Ending every earlier search first means only one album's searches run at a time.
    endAll();
    // What to ask for is gathered first: the album may grow while the engine is asked.
    const Album& wanted = m_albums.albums().at(album);
    QStringList hosts;
    for (const QString& source : wanted.hosts)
        if (browsable(source))
            hosts << source;
    // Sorting before cutting to MaxBrowses picks the same hosts whatever order the album gathered
    // them in.
    hosts.sort();
    hosts = hosts.mid(0, MaxBrowses);
    QStringList titles;
    // Tracks are taken in the album's order, skipping those in the library or complete, and the
    // cut at MaxSearches keeps the first ones; each query is "artist title".
    for (const int index : wanted.order) {
        const AlbumTrack& track = wanted.tracks[size_t(index)];
        if (!track.inLibrary && track.state != AlbumTrack::State::Complete && titles.size() < MaxSearches)
            titles << wanted.artist + QLatin1Char(' ') + track.title;
    }
    for (const QString& host : hosts)
        m_searches.insert(m_host.SearchBrowse(host), album);
    for (const QString& query : titles)
        m_searches.insert(m_host.SearchStart(query), album);
}

void MissingTrackFinder::browseAnswering(const QStringList& sources)
{
    for (const QString& source : sources) {
        // The cap counts browses across calls until endAll, so once it is reached later calls
        // browse nothing.
        if (m_browsedAnswering.size() >= MaxAnsweringBrowses)
            return;
        if (!browsable(source) || m_browsedAnswering.contains(source))
            continue;
        m_browsedAnswering.insert(source);
        // Mapped to AnyAlbum, so take() turns down this browse's results and they are left to be
        // judged as the user's search's own.
        m_searches.insert(m_host.SearchBrowse(source), AnyAlbum);
    }
}

bool MissingTrackFinder::take(int32_t searchId, AlbumHit hit)
{
    // Searches not ours and browses of answering hosts both give AnyAlbum here.
    const int album = m_searches.value(searchId, AnyAlbum);
    if (album == AnyAlbum)
        return false;
    const Album& wanted = m_albums.albums().at(album);
    if (!same(hit.artist, wanted.artist))
        return false;
    // A different album is let in only when the hit names no album and its title matches a
    // track's, e.g. album "" with title "song" against a track "Song".
    if (!same(hit.album, wanted.album)) {
        const bool knownTitle =
            std::any_of(wanted.tracks.begin(), wanted.tracks.end(),
                        [&](const AlbumTrack& track) { return same(track.title, hit.title); });
        if (!hit.album.isEmpty() || !knownTitle)
            return false;
    }
    // The hit takes the album's own spelling so that the model files it under this album.
    hit.artist = wanted.artist;
    hit.album = wanted.album;
    return m_albums.add(hit);
}

void MissingTrackFinder::endAll()
{
    // Every search is ended with the engine before the map is cleared, so none of them keeps
    // feeding results.
    for (auto it = m_searches.cbegin(); it != m_searches.cend(); ++it)
        m_host.SearchEnd(it.key());
    m_searches.clear();
    m_browsedAnswering.clear();
}
