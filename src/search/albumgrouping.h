// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One result as an album keeps it: what choosing a source for its track needs.
struct AlbumResult {
    int32_t searchId = 0;
    int32_t resultId = 0;
    int32_t hosts = 0;
    int32_t bitRate = 0; // kbit/s, 0 when unknown
    QStringList sources; // "ip:port", or a firewalled host's GUID
};

// A result on its way into an album: the song's artist, album, title and numbers (0 when
// unknown), and whether the library holds the song already.
struct AlbumHit {
    QString artist;
    QString album;
    QString title;
    QString year;
    int track = 0;
    int trackTotal = 0; // 0 when no hit told it
    int disc = 0;
    bool inLibrary = false;
    AlbumResult result;
};

struct AlbumTrack {
    enum class State { Wanted, Downloading, Complete };
    QString title;
    size_t titleKey = 0; // the title's hash in any letter case
    int track = 0;
    int disc = 0;
    bool inLibrary = false;
    State state = State::Wanted;
    std::vector<AlbumResult> results;
    // The most hosts any one result of the track has.
    int32_t hosts() const;
};

struct Album {
    QString artist;
    QString album;
    QString year;
    // In the order they came; `order` lists them by disc, track number and title. An album
    // holds few tracks: they are found by a walk, where tables of their own would cost every
    // album more than its tracks do.
    std::vector<AlbumTrack> tracks;
    std::vector<int> order;
    QSet<QString> hosts;
    int32_t mostHosts = 0;
    std::vector<std::pair<int32_t, int>> bitRates; // bit rate -> results; an album has few
    int32_t usualBitRate = 0;
    int highestTrack = 0;
    int toldTotal = 0; // the most tracks a hit's "7/12" said the album has
    int inLibrary = 0;
    int complete = 0;
    // Download Album ran: the row counts what is complete.
    bool fetching = false;

    // The tracks the album has: as many as a hit's "7/12" said, else its highest track number,
    // or as many as are known when more.
    int total() const;
    int32_t hostCount() const;
    // The display place of a track, by its index in tracks.
    int rowOf(int track) const;
};

// Search results gathered into albums, each album found by a hash lookup so that the cost of
// a result does not grow with the list. Each album is keyed by its artist and name in any
// letter case; its tracks by disc and number, or by title when the number is not known.
class AlbumGrouping final {
public:
    // Bounds on what strangers' hits can make an album hold.
    static constexpr int MaxTracks = 300;
    static constexpr int MaxResultsPerTrack = 200;

    // Where a hit goes: the album (-1 when it was refused), whether the album or the track is
    // new, and the track's display place; and the keys it was found by, made once.
    struct Placement {
        int album = -1;
        bool newAlbum = false;
        bool newTrack = false;
        int row = -1;
        quint64 albumKey = 0;
        size_t titleKey = 0;
    };

    const std::vector<Album>& albums() const { return m_albums; }
    const Album& at(int album) const { return m_albums[size_t(album)]; }
    // Where a hit would go, without taking it: the album and whether its track is new.
    Placement place(const AlbumHit& hit) const;
    // Takes a hit where place() put it; the track's display place after.
    Placement add(const AlbumHit& hit, Placement placement);
    // More hosts offer a result: its album and track display place, or album -1.
    Placement update(int32_t searchId, int32_t resultId, int32_t hosts, const QStringList& sources);
    void clear();

    // Download Album took a track: its download is followed until it completes.
    void setDownloading(int album, int track, int32_t downloadId);
    // A download completed: its album and track display place, or album -1 when none of ours.
    Placement downloadCompleted(int32_t downloadId);

private:
    // Where the album of this artist and name is, or would go: the key it is (or would be)
    // filed under, and its index or -1.
    std::pair<quint64, int> find(const QString& artist, const QString& name) const;
    int trackOf(const Album& album, const AlbumHit& hit, size_t titleKey) const;
    void addSources(Album& album, const QStringList& sources, int32_t hosts);
    void placeInOrder(Album& album, int track);
    // The album's usual bit rate is the one most of its results have.
    static void countBitRate(Album& album, int32_t bitRate);

    std::vector<Album> m_albums;
    // The hash of an album's artist and name in any letter case -> its index; two albums whose
    // hashes meet take the next free key.
    QHash<quint64, int> m_byKey;
    // (searchId, resultId) -> (album, track index)
    QHash<quint64, std::pair<int, int>> m_results;
    QHash<int32_t, std::pair<int, int>> m_downloads;
};
