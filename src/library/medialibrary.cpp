#include "library/medialibrary.h"

#include "common/formatting.h"
#include "common/textcompare.h"
#include "media/fileinfo.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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
    Listing listing;
    QDirIterator entries(folder, fileEntries());
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        listing.names << entry.fileName();
        // A link that leads nowhere is listed, yet its file counts as missing.
        if (!entry.isSymLink() || entry.exists())
            listing.present.insert(nameKey(listing.names.back()));
    }
    return listing;
}

void MediaLibrary::RemoveMissingFiles(const QString& folder)
{
    removeMissing(folder, listFolder(folder));
}

QSet<QString> MediaLibrary::removeMissing(const QString& folder, const Listing& listing)
{
    // The folder is listed once and each record looked up in the listing, rather than each
    // record's file looked up in the folder.
    QSet<QString> kept;
    QStringList missing;
    for (const QString& name : m_db.SelectFolderNames(folder)) {
        QString key = nameKey(name);
        if (listing.present.contains(key))
            kept.insert(std::move(key));
        else
            missing << name;
    }
    for (const QString& name : std::as_const(missing))
        m_db.DeleteMedia(folder, name);
    return kept;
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
    const Listing listing = listFolder(folder);
    QSet<QString> known = removeMissing(folder, listing);
    int filesRead = 0;
    for (const QString& name : listing.names) {
        QString key = nameKey(name);
        if (known.contains(key))
            continue;
        const qint64 size = QFileInfo(folder + QLatin1Char('/') + name).size();
        m_db.AppendMedia(ReadRecord(folder, name, int32_t(std::min<qint64>(size, INT32_MAX))));
        known.insert(std::move(key));
        ++filesRead;
        if (progress)
            progress(filesRead);
    }
}
