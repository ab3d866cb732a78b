// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/libraryhasher.h"
#include "library/scandepth.h"
#include "library/trackfiller.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class MediaFilterModel;
class MediaListModel;
class MusicStatus;
class TMyMediaDB;

// Fills the Music list from the library: scans the music folder into the library, loads the
// folder's records into the list, takes in downloaded files, and has the files whose SHA-1 is
// missing or out of date hashed in the background; records kept from before track numbers were
// read get theirs, in the background too.
class MusicListLoader final : public QObject {
    Q_OBJECT
public:
    MusicListLoader(TMyMediaDB& db, MediaListModel& model, MediaFilterModel& filter, MusicStatus& status,
                    QObject* parent = nullptr);

    // Reads the folder's new and changed files into the library, showing the progress, and
    // lists them; returns the folders read.
    QStringList Scan(const QString& folder, ScanDepth depth);
    // Lists the folder's records of the library, then hashes what needs it.
    void Load(const QString& folder, ScanDepth depth);
    // A completed download in the music folder joins the library.
    // subfolder: where under musicFolder the file landed, "" for musicFolder itself.
    void AddDownloadedFile(const QString& musicFolder, const QString& subfolder, const QString& fileName,
                           int32_t fileSize);
    // The library the background jobs keep what they find in.
    void SetLibrary(const QString& fileName);
    // Shows in the list the SHA-1s the hasher found and kept in the library.
    void ShowHashes(const std::vector<HashedFile>& files);
    LibraryHasher& hasher() { return m_hasher; }
    // Shows in the list the track numbers read for records that had none.
    void ShowTracks(const std::vector<FilledTrack>& tracks);

private:
    TMyMediaDB& m_db;
    MediaListModel& m_model;
    MediaFilterModel& m_filter;
    MusicStatus& m_status;
    LibraryHasher m_hasher;
    TrackFiller m_tracks;
};
