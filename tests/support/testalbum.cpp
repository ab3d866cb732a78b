// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/testalbum.h"

#include "support/mp3builder.h"

#include <QCryptographicHash>
#include <utility>

TestAlbum::TestAlbum(QString artist, QString album, int trackBytes)
    : m_artist(std::move(artist)), m_album(std::move(album)), m_trackBytes(trackBytes)
{
}

QString TestAlbum::title(int track)
{
    static const char* const kWords[] = {"Dawn",   "Harbour", "Lantern", "Meadow", "Ember",   "Willow",
                                         "Quartz", "Drift",   "Canopy",  "Tide",   "Bramble", "Dusk"};
    return QStringLiteral("%1 Song").arg(QLatin1String(kWords[(track - 1) % Tracks]));
}

QString TestAlbum::fileName(int track, Naming naming) const
{
    const QString number = QStringLiteral("%1").arg(track, 2, 10, QLatin1Char('0'));
    if (naming == Naming::Plain)
        return QStringLiteral("track%1.mp3").arg(number);
    return QStringLiteral("%1 - %2 - %3 - %4.mp3").arg(m_artist, m_album, number, title(track));
}

QByteArray TestAlbum::track(int track, int copy) const
{
    using namespace mp3;
    const QByteArray v2 =
        id3v2(3, {{"TIT2", latin1Text(title(track).toLatin1())},
                  {"TPE1", latin1Text(m_artist.toLatin1())},
                  {"TALB", latin1Text(m_album.toLatin1())},
                  {"TYER", latin1Text(year().toLatin1())},
                  {"TCON", latin1Text(genre().toLatin1())},
                  {"TRCK", latin1Text(QByteArray::number(track) + '/' + QByteArray::number(Tracks))}});
    // ID3v1.1: a zero byte ends the comment early, and the track number follows it.
    QByteArray v1 =
        id3v1(title(track).toLatin1(), m_artist.toLatin1(), m_album.toLatin1(), year().toLatin1(), 8);
    v1[125] = '\0';
    v1[126] = char(track);
    const Header header;
    QByteArray audio = stream(header, m_trackBytes - v2.size() - v1.size());
    // A mark in each frame's audio data tells the songs and the copies apart.
    for (qsizetype at = 0; at + 12 < audio.size(); at += frameLength(header))
        audio[at + 8 + copy % 4] = char(1 + track + 16 * copy);
    return v2 + audio + v1;
}

QMap<QString, QByteArray> TestAlbum::files(Naming naming, int copy) const
{
    QMap<QString, QByteArray> files;
    for (int t = 1; t <= Tracks; ++t)
        files.insert(fileName(t, naming), track(t, copy));
    return files;
}

std::map<QByteArray, int> TestAlbum::tracksBySha1(int copies) const
{
    std::map<QByteArray, int> tracks;
    for (int copy = 0; copy < copies; ++copy)
        for (int t = 1; t <= Tracks; ++t)
            tracks[sha1(track(t, copy))] = t;
    return tracks;
}

QByteArray TestAlbum::sha1(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}
