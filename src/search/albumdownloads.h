// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

class AlbumResultsModel;
class SearchHost;

// Download Album: fetches every track of an album the library lacks, each from the source
// AlbumSourcePicker chooses, into the folder "Artist/Album" under the downloads folder.
class AlbumDownloads final {
    Q_DECLARE_TR_FUNCTIONS(AlbumDownloads)
public:
    AlbumDownloads(SearchHost& host, AlbumResultsModel& albums);

    // The album's folder: artist and album each made one folder name (a separator inside one
    // becomes a dash); an unknown artist is "Unknown Artist", an unknown album "Unknown Album".
    static QString folderOf(const QString& artist, const QString& album);
    // Starts the downloads of the album's wanted tracks; how many it started.
    int downloadAlbum(int album);

private:
    SearchHost& m_host;
    AlbumResultsModel& m_albums;
};
