// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class ViewHost;

// Where the program keeps an album's cover and a song's lyrics: files of the Covers and Lyrics
// folders named after the tag texts.
class AlbumArtFiles final {
public:
    explicit AlbumArtFiles(const ViewHost& host) : m_host(host) {}

    // The album's own cover file, or empty when it has none.
    QString OwnCoverFile(const QString& artist, const QString& album) const;
    // The album's cover file, else the default cover, else empty.
    QString CoverFile(const QString& artist, const QString& album) const;
    // The default cover's file name, whether or not the file is there.
    QString DefaultCoverFile() const;
    // The song's lyric file name, whether or not the file is there; empty when the tag texts
    // cannot name a file.
    QString LyricFile(const QString& artist, const QString& title) const;

private:
    const ViewHost& m_host;
};
