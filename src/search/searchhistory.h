// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QComboBox;

// The entry boxes' histories, newest first: keywords in keywords.dat, artists in artists.dat
// (the artist and the song modes share them), one entry a line. Only the keyword and artist
// boxes are written: the song mode's artists are the same entries.
class SearchHistory final {
public:
    // Entries a box keeps once the user searches; a longer file is listed whole.
    static constexpr int Limit = 20;

    SearchHistory(QComboBox* keywords, QComboBox* artists, QComboBox* songArtists);

    // Replaces the boxes' entries with those of the files in dataFolder; entries not yet saved
    // are dropped.
    void load(const QString& dataFolder);
    void save(const QString& dataFolder) const;
    // A searched query, in the keyword box or in both artist boxes.
    void remember(bool keywords, const QString& query);
    // Puts text first in box unless the box holds it already in any case; the text the box
    // shows stays.
    static void add(QComboBox* box, const QString& text);

private:
    QComboBox* m_keywords;
    QComboBox* m_artists;
    QComboBox* m_songArtists;
};
