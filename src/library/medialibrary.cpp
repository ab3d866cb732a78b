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
#include <dirent.h>
#include <fcntl.h>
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

MediaLibrary::Listing MediaLibrary::listFolder(const QString& folder) const
{
    // Read straight from the directory: the entry type comes with the name, so only links and
    // entries of unknown type are looked up.
    Listing listing;
    const QByteArray local = EncodeFileName(folder);
    DIR* directory = ::opendir(local.constData());
    if (!directory)
        return listing;
    const int fd = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (entry->d_type == DT_DIR)
            continue;
        bool present = true;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat target {};
            if (::fstatat(fd, entry->d_name, &target, 0) == 0) {
                if (S_ISDIR(target.st_mode))
                    continue;
            } else if (::fstatat(fd, entry->d_name, &target, AT_SYMLINK_NOFOLLOW) == 0) {
                present = false; // a link that leads nowhere: listed, yet its file is missing
            } else {
                continue;
            }
        }
        listing.names.emplace_back(DecodeFileName(entry->d_name), present);
    }
    ::closedir(directory);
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
    Listing listing = listFolder(folder);
    removeMissing(folder, listing);
}

void MediaLibrary::removeMissing(const QString& folder, Listing& listing)
{
    // The folder is listed once and each record looked up in the listing, rather than each
    // record's file looked up in the folder.
    QStringList missing;
    for (const QString& name : m_db.SelectFolderNames(folder)) {
        const int found = listing.index.value(nameKey(name));
        if (found > 0 && listing.names[size_t(found - 1)].present)
            listing.names[size_t(found - 1)].stored = true;
        else
            missing << name;
    }
    for (const QString& name : std::as_const(missing))
        m_db.DeleteMedia(folder, name);
}

void MediaLibrary::ScanFolder(const QString& folder, const std::function<void(int)>& progress)
{
    m_db.SetCaseSensitiveNames(NamesAreCaseSensitive(folder));
    // One transaction for the whole scan; what was added stays even when a later file fails.
    m_db.BeginBatch();
    try {
        addNewFiles(folder, progress);
    } catch (...) {
        m_db.EndBatch();
        throw;
    }
    m_db.EndBatch();
}

void MediaLibrary::addNewFiles(const QString& folder, const std::function<void(int)>& progress)
{
    Listing listing = listFolder(folder);
    removeMissing(folder, listing);
    // New files are read in the order of the library's index of lowered names, so that each
    // record's index entry goes after the one before rather than somewhere in the middle: in
    // the order the folder gives them, updating that index cost as much as reading the file.
    std::vector<std::pair<QString, size_t>> unread;
    for (size_t at = 0; at < listing.names.size(); ++at)
        if (!listing.names[listing.names[at].first].stored)
            unread.emplace_back(LowerAscii(listing.names[at].name), at);
    std::sort(unread.begin(), unread.end(), [](const auto& a, const auto& b) {
        const int order = CompareCodePoints(a.first, b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    int filesRead = 0;
    for (const auto& [key, at] : unread) {
        const Listing::Entry& entry = listing.names[at];
        // Of two names the file system takes for one, only the first is read.
        Listing::Entry& first = listing.names[entry.first];
        if (first.stored)
            continue;
        m_db.AppendMedia(ReadRecord(folder, entry.name));
        first.stored = true;
        ++filesRead;
        if (progress)
            progress(filesRead);
    }
}
