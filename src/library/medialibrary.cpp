#include "library/medialibrary.h"

#include "common/formatting.h"
#include "common/textcompare.h"
#include "media/fileinfo.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

bool sameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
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
            return !sameFile(path, path.left(slash + 1) + swapped);
    }
    return true;
}

MediaRecord MediaLibrary::ReadRecord(const QString& folder, const QString& fileName, int32_t size)
{
    const FileInfo info = ReadFileInfo(folder + QLatin1Char('/') + fileName);
    MediaRecord record;
    record.fDirectory = folder;
    record.fFileName = fileName;
    record.fFileSize = size;
    record.fTitle = info.Title.isEmpty() ? LocalFileTitle(fileName) : info.Title;
    record.fArtist = info.Artist;
    record.fAlbum = info.Album;
    record.fGenre = info.Genre;
    record.fYear = info.Year;
    record.fQuality = info.BitRate;
    record.fSeconds = info.Seconds;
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
    const QByteArray local = QFile::encodeName(folder);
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
        listing.names.emplace_back(QFile::decodeName(entry->d_name), present);
        int& first = listing.index[nameKey(listing.names.back().name)];
        if (first == 0)
            first = int(listing.names.size());
        listing.names.back().first = size_t(first - 1);
    }
    ::closedir(directory);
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
    int filesRead = 0;
    for (const Listing::Entry& entry : listing.names) {
        // Of two names the file system takes for one, only the first is read.
        Listing::Entry& first = listing.names[entry.first];
        if (first.stored)
            continue;
        const QString path = folder + QLatin1Char('/') + entry.name;
        struct stat info {};
        const qint64 size = ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_size : 0;
        m_db.AppendMedia(ReadRecord(folder, entry.name, int32_t(std::min<qint64>(size, INT32_MAX))));
        first.stored = true;
        ++filesRead;
        if (progress)
            progress(filesRead);
    }
}
