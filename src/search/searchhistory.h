// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QComboBox;

// The entry boxes' histories, newest first: keywords in keywords.dat, artists in artists.dat
// (the artist, song and album modes share them), albums in albums.dat, one entry a line. Only
// the keyword, artist and album boxes are written: the song and album modes' artists are the
// same entries.
class SearchHistory final {
public:
    // Entries a box keeps once the user searches; a longer file is listed whole.
    static constexpr int Limit = 20;

    struct Boxes {
        QComboBox* keywords;
        QComboBox* artists;
        QComboBox* songArtists;
        QComboBox* albumArtists;
        QComboBox* albums;
    };

    explicit SearchHistory(const Boxes& boxes);

    // Replaces the boxes' entries with those of the files in dataFolder; entries not yet saved
    // are dropped.
    void load(const QString& dataFolder);
    void save(const QString& dataFolder) const;
    // A searched query, in the keyword box or in every artist box.
    void remember(bool keywords, const QString& query);
    // An album search's artist, in every artist box, and its album.
    void rememberAlbum(const QString& artist, const QString& album);
    // Puts text first in box unless the box holds it already in any case; the text the box
    // shows stays.
    static void add(QComboBox* box, const QString& text);

private:
    Boxes m_boxes;
};
