// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <map>

// An album of Tracks songs made in code, for tests and benchmarks of albums on the network.
// Each song is an MPEG stream under an ID3v2.3 tag (title, artist, album, year, genre and
// "n/12" track) and over an ID3v1.1 tag that gives the track too. Copies of the album, as
// different hosts may hold them, differ in their audio bytes, so each has SHA-1s of its own.
class TestAlbum final {
public:
    static constexpr int Tracks = 12;
    // How the files are named: with the song's details, or by number alone ("track03.mp3").
    enum class Naming { Described, Plain };

    TestAlbum(QString artist, QString album, int trackBytes = 256 * 1024);

    const QString& artist() const { return m_artist; }
    const QString& album() const { return m_album; }
    static QString year() { return QStringLiteral("2004"); }
    static QString genre() { return QStringLiteral("Jazz"); }
    // The title of track 1 to Tracks.
    static QString title(int track);
    // "Artist - Album - 03 - Title.mp3", or "track03.mp3".
    QString fileName(int track, Naming naming) const;
    // The bytes of a track's file in a copy of the album.
    QByteArray track(int track, int copy = 0) const;
    // Every file of a copy: name -> bytes.
    QMap<QString, QByteArray> files(Naming naming, int copy = 0) const;
    // The track of each file of copies 0 to copies - 1, by the SHA-1 of its bytes.
    std::map<QByteArray, int> tracksBySha1(int copies) const;
    static QByteArray sha1(const QByteArray& bytes);
    // The bytes of every track of a copy.
    qint64 bytes() const { return qint64(Tracks) * m_trackBytes; }

private:
    QString m_artist;
    QString m_album;
    int m_trackBytes;
};
