// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/recordmaker.h"

#include "library/mediafields.h"

// Folder, artist, album, genre and year go through each column's SharedTexts, so equal values
// share one converted text. The file name, title and hash are converted anew for each record, and
// the folder is read as a name.
MediaRecord RecordMaker::make(const MediaFields& f)
{
    MediaRecord r;
    r.fDirectory = m_folder.read(f.folder);
    r.fFileName = NameOf(f.fileName);
    r.fFileSize = f.fileSize;
    r.fTitle = TextOf(f.title);
    r.fArtist = m_artist.read(f.artist);
    r.fAlbum = m_album.read(f.album);
    r.fGenre = m_genre.read(f.genre);
    r.fYear = m_year.read(f.year);
    r.fQuality = f.quality;
    r.fSeconds = f.seconds;
    r.fSha1 = TextOf(f.sha1);
    r.fHashedSize = f.hashedSize;
    r.fHashedTime = f.hashedTime;
    r.fTrack = f.track;
    r.fDisc = f.disc;
    return r;
}
