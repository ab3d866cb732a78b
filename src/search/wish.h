// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

// A search the user asked to keep going: what it looks for (a search mode and its texts), what a
// find must be (filters), what to do with it, and what it has done and seen so far.
struct Wish {
    // The search modes, numbered as the entry panel numbers them.
    enum Mode { Keywords = 0, Artist = 1, Song = 2, Album = 3 };
    enum class State { Active = 0, Paused = 1, Done = 2 };
    // A wish remembers at most this many finds it has seen: the oldest are forgotten first.
    static constexpr int MaxSeen = 500;
    // An album wish knows at most this many of the album's track titles.
    static constexpr int MaxTracks = 300;

    int mode = Keywords;
    QString text;   // the keywords, or the artist
    QString second; // the song title or the album; empty in the other modes
    bool exact = false;
    int32_t minBitRate = 0; // kbit/s; 0: any
    int32_t maxSize = 0;    // bytes; 0: any
    bool download = false;
    State state = State::Active;
    QDateTime lastRun; // invalid: never sent
    int found = 0;     // finds announced
    QString lastFound; // the file name of the last find announced
    QStringList seen;  // keys of the finds seen, oldest first
    QStringList tracks; // an album wish: the album's track titles known
    // Of this session only, never written: the wish's number, and the engine's id of its
    // search now running (-1 when none).
    int serial = 0;
    int32_t searchId = -1;

    // The text sent to the network: the keywords, the artist, or the artist and the album.
    QString query() const;
    // Whether a find with this key was seen; notes a new one (forgetting the oldest past MaxSeen).
    bool hasSeen(const QString& key) const { return seen.contains(key); }
    void noteSeen(const QString& key);
    // An album wish learns a track title (compared in any letter case).
    void noteTrack(const QString& title);
};
