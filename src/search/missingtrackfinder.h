// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>
#include <cstdint>

class AlbumResultsModel;
class SearchHost;
struct AlbumHit;

// Find Missing Tracks: browses the hosts that offered an album and searches by artist and title
// for each track it still wants, as searches of their own beside the user's; their results fill
// in the album. Bounded: a few hosts and searches an album, and those of an album asked before
// end when another is asked for. It also browses the hosts that answered an Album search with
// a song whose album their hit did not tell, since their lists may tell it.
class MissingTrackFinder final {
public:
    static constexpr int MaxBrowses = 8;
    static constexpr int MaxSearches = 30;
    static constexpr int MaxAnsweringBrowses = 4;
    // The album of a browse of a host that answered the search: its results are judged as the
    // search's own.
    static constexpr int AnyAlbum = -1;

    MissingTrackFinder(SearchHost& host, AlbumResultsModel& albums);

    void find(int album);
    // Browses the hosts of a result whose album is unknown, each host once a search.
    void browseAnswering(const QStringList& sources);
    // The album a search of ours fills in, or AnyAlbum.
    int albumOf(int32_t searchId) const { return m_searches.value(searchId, AnyAlbum); }
    // Whether a search is one of ours.
    bool owns(int32_t searchId) const { return m_searches.contains(searchId); }
    // A result of one of our searches: folded into the album when it belongs there (the same
    // artist and album, or the same artist and a title of one of its tracks). True when it did.
    bool take(int32_t searchId, AlbumHit hit);
    // Ends every search of ours; the albums and hosts browsed are forgotten too.
    void endAll();

private:
    SearchHost& m_host;
    AlbumResultsModel& m_albums;
    QHash<int32_t, int> m_searches; // search id -> album
    QSet<QString> m_browsedAnswering;
};
