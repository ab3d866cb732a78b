// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/medialibrary.h"

#include "common/formatting.h"
#include "common/localfiles.h"
#include "common/localnames.h"
#include "common/textcompare.h"
#include "media/fileinfo.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

// Every entry of the folder that is not a folder, whatever its name or attributes.
QDir::Filters fileEntries()
{
    return QDir::Files | QDir::Hidden | QDir::System;
}

QString swappedCase(const QString& name)
{
    QString swapped = name;
    for (QChar& c : swapped)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return swapped;
}

} // namespace

bool MediaLibrary::NamesAreCaseSensitive(const QString& folder)
{
    // The folder's own name, or else one of its files, looked up in swapped letter case: on a
    // file system that ignores case both names lead to the same file.
    QStringList candidates{folder};
    QDirIterator entries(folder, fileEntries());
    if (entries.hasNext())
        candidates << entries.next();
    for (const QString& path : std::as_const(candidates)) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString name = path.mid(slash + 1);
        const QString swapped = swappedCase(name);
        if (swapped != name && QFileInfo::exists(path))
            return !LocalFiles::SameFile(path, path.left(slash + 1) + swapped);
    }
    return true;
}

MediaRecord MediaLibrary::ReadRecord(const QString& folder, const QString& fileName, int64_t size)
{
    const QString path = folder + QLatin1Char('/') + fileName;
    const FileInfo info = ReadFileInfo(path);
    // The reader's open file gives the size without a second look-up of the path; a file it
    // cannot open (unreadable, say) is still listed with the size the folder tells.
    if (size < 0)
        size = info.Size;
    struct stat entry {};
    if (size < 0)
        size = ::stat(EncodeFileName(path).constData(), &entry) == 0 ? entry.st_size : 0;
    MediaRecord record;
    record.fDirectory = folder;
    record.fFileName = fileName;
    record.fFileSize = int32_t(std::min<int64_t>(size, INT32_MAX));
    record.fTitle = info.Title.isEmpty() ? LocalFileTitle(ShownFileName(fileName)) : info.Title;
    record.fArtist = info.Artist;
    record.fAlbum = info.Album;
    record.fGenre = info.Genre;
    record.fYear = info.Year;
    record.fQuality = info.BitRate;
    record.fSeconds = info.Seconds;
    record.fTrack = info.Track;
    record.fDisc = info.Disc;
    return record;
}

QString MediaLibrary::nameKey(const QString& name) const
{
    return m_db.CaseSensitiveNames() ? name : LowerAscii(name);
}

MediaLibrary::Listing MediaLibrary::listFolder(std::vector<FolderTree::File> files) const
{
    Listing listing;
    listing.names.reserve(files.size());
    for (FolderTree::File& file : files)
        listing.names.emplace_back(std::move(file.name), file.present);
    // Made once at its full size, the index is not rebuilt as it grows.
    listing.index.reserve(qsizetype(listing.names.size()));
    for (size_t at = 0; at < listing.names.size(); ++at) {
        int& first = listing.index[nameKey(listing.names[at].name)];
        if (first == 0)
            first = int(at + 1);
        listing.names[at].first = size_t(first - 1);
    }
    return listing;
}

void MediaLibrary::RemoveMissingFiles(const QString& folder)
{
    Listing listing = listFolder(FolderTree::Read(folder, ScanDepth::TopFolder).front().files);
    removeMissing(folder, m_db.SelectFolderNames(folder), listing);
}

void MediaLibrary::removeMissing(const QString& folder, const QStringList& stored, Listing& listing)
{
    // The folder is listed once and each record looked up in the listing, rather than each
    // record's file looked up in the folder.
    QStringList missing;
    for (const QString& name : stored) {
        const int found = listing.index.value(nameKey(name));
        if (found > 0 && listing.names[size_t(found - 1)].present)
            listing.names[size_t(found - 1)].stored = true;
        else
            missing << name;
    }
    for (const QString& name : std::as_const(missing))
        m_db.DeleteMedia(folder, name);
}

QStringList MediaLibrary::ScanFolder(const QString& folder, const std::function<void(int)>& progress)
{
    m_db.SetCaseSensitiveNames(NamesAreCaseSensitive(folder));
    const std::vector<FolderTree::Folder> tree = FolderTree::Read(folder, m_depth);
    // One transaction for the whole scan; what was added stays even when a later file fails.
    m_db.BeginBatch();
    try {
        addNewFiles(folder, tree, progress);
    } catch (...) {
        m_db.EndBatch();
        throw;
    }
    m_db.EndBatch();
    QStringList folders;
    folders.reserve(qsizetype(tree.size()));
    for (const FolderTree::Folder& read : tree)
        folders << read.path;
    return folders;
}

void MediaLibrary::addNewFiles(const QString& folder, const std::vector<FolderTree::Folder>& tree,
                               const std::function<void(int)>& progress)
{
    // The stored names of every folder are read at once, rather than with one pass over the
    // table for each folder.
    QHash<QString, std::pair<QString, QStringList>> stored;
    for (auto& [directory, name] : m_db.SelectFolderFiles(folder, m_depth)) {
        auto& kept = stored[nameKey(directory)];
        if (kept.second.isEmpty())
            kept.first = directory;
        kept.second << name;
    }
    std::vector<Listing> listings;
    listings.reserve(tree.size());
    for (const FolderTree::Folder& read : tree) {
        listings.push_back(listFolder(read.files));
        removeMissing(read.path, stored.take(nameKey(read.path)).second, listings.back());
    }
    // A folder beneath that is no longer read (removed, hidden or unreadable) loses its records.
    for (const auto& [directory, names] : std::as_const(stored))
        for (const QString& name : names)
            m_db.DeleteMedia(directory, name);

    // New files are read in the order of the library's index of lowered folders and names, so
    // that each record's index entry goes after the one before rather than somewhere in the
    // middle: in the order the folder gives them, updating that index cost as much as reading
    // the file.
    std::vector<size_t> byFolder(tree.size());
    std::vector<QString> loweredFolders;
    loweredFolders.reserve(tree.size());
    for (size_t at = 0; at < tree.size(); ++at) {
        byFolder[at] = at;
        loweredFolders.push_back(LowerAscii(tree[at].path));
    }
    std::sort(byFolder.begin(), byFolder.end(), [&](size_t a, size_t b) {
        return CompareCodePoints(loweredFolders[a], loweredFolders[b]) < 0;
    });
    int filesRead = 0;
    for (const size_t at : byFolder) {
        const QString& path = tree[at].path;
        Listing& listing = listings[at];
        std::vector<std::pair<QString, size_t>> unread;
        for (size_t entry = 0; entry < listing.names.size(); ++entry)
            if (!listing.names[listing.names[entry].first].stored)
                unread.emplace_back(LowerAscii(listing.names[entry].name), entry);
        std::sort(unread.begin(), unread.end(), [](const auto& a, const auto& b) {
            const int order = CompareCodePoints(a.first, b.first);
            return order != 0 ? order < 0 : a.second < b.second;
        });
        for (const auto& [key, entry] : unread) {
            // Of two names the file system takes for one, only the first is read.
            Listing::Entry& first = listing.names[listing.names[entry].first];
            if (first.stored)
                continue;
            m_db.AppendMedia(ReadRecord(path, listing.names[entry].name));
            first.stored = true;
            ++filesRead;
            if (progress)
                progress(filesRead);
        }
    }
}
