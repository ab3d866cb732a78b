// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/foldertree.h"
#include "library/mymediadb.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

// Keeps the library table in step with the music folder: a scan adds the files it has not
// seen (reading their tags once) and forgets the records of files that are gone. With
// ScanDepth::Subfolders it reads the folders beneath the music folder too (FolderTree says which),
// and forgets the records of folders beneath it that are no longer read.
class MediaLibrary final {
public:
    explicit MediaLibrary(TMyMediaDB& db, ScanDepth depth = ScanDepth::TopFolder) : m_db(db), m_depth(depth)
    {
    }

    // Scans folder. progress is called after each file whose tags were read, with the count read
    // so far, so that the window can show it and repaint during long scans. Names are matched as
    // the folder's file system matches them. Returns the folders read, folder first.
    QStringList ScanFolder(const QString& folder, const std::function<void(int)>& progress = {});
    // False when the folder lies on a file system that ignores letter case (a FAT stick, say).
    static bool NamesAreCaseSensitive(const QString& folder);
    void RemoveMissingFiles(const QString& folder);
    // The record a scan stores for a file of folder: its tags, or its name as title, and size,
    // or else the size the file is found to have.
    static MediaRecord ReadRecord(const QString& folder, const QString& fileName, int64_t size = -1);

private:
    // The entries of a folder that are not folders, in the order the folder gives them, and
    // the position (counted from 1) at which each name, as matched, first occurs.
    struct Listing {
        struct Entry {
            Entry(QString n, bool p) : name(std::move(n)), present(p) {}
            QString name;
            bool present; // false for a link that leads nowhere
            bool stored = false; // a record of the name is kept
            size_t first = 0; // the entry of the first name the file system takes for this one
        };
        std::vector<Entry> names;
        QHash<QString, int> index;
    };
    Listing listFolder(std::vector<FolderTree::File> files) const;
    // The name as the library matches it on this folder's file system.
    QString nameKey(const QString& name) const;
    // Deletes the records of folder whose file the listing lacks, and marks the others stored.
    void removeMissing(const QString& folder, const QStringList& stored, Listing& listing);
    void addNewFiles(const QString& folder, const std::vector<FolderTree::Folder>& tree,
                     const std::function<void(int)>& progress);

    TMyMediaDB& m_db;
    ScanDepth m_depth;
};
