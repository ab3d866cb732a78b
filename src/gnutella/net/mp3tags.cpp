// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/mp3tags.h"

#include "media/filereader.h"
#include "media/id3v1.h"
#include "media/id3v2.h"

namespace gnutella {

namespace {

QString firstOf(const QString& preferred, const QString& other)
{
    return (preferred.isEmpty() ? other : preferred).left(AudioXml::MaxTextLength);
}

uint32_t trackOf(int32_t preferred, int32_t other)
{
    const int32_t track = preferred > 0 ? preferred : other;
    return track > 0 && uint32_t(track) <= AudioXml::MaxTrack ? uint32_t(track) : 0;
}

} // namespace

void Mp3Tags::fill(AudioInfo& info, const QByteArray& head, const QByteArray& tail, qint64 size)
{
    FileReader headReader(head.left(HeadBytes), size);
    TID3v2 v2;
    v2.LoadFromReader(headReader);
    // The ID3v1 tag is the last 128 bytes: a reader of those alone finds it at its end.
    FileReader tailReader(tail, tail.size());
    TID3v1 v1;
    v1.LoadFromReader(tailReader);
    if (!v2.Present && !v1.Present)
        return;
    info.title = firstOf(v2.Title, v1.Title);
    info.artist = firstOf(v2.Artist, v1.Artist);
    info.album = firstOf(v2.Album, v1.Album);
    info.year = AudioXml::yearOf(firstOf(v2.Year, v1.Year));
    info.genre = firstOf(v2.Genre, v1.Present ? v1.GenreName() : QString());
    info.track = trackOf(v2.Track, v1.Track);
}

} // namespace gnutella
