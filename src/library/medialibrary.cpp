#include "library/medialibrary.h"

#include "common/formatting.h"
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

void MediaLibrary::RemoveMissingFiles(const QString& folder)
{
    QStringList missing;
    for (const MediaRecord& record : m_db.SelectFolderMedia(folder)) {
        const QFileInfo entry(folder + QLatin1Char('/') + record.fFileName);
        if (!entry.exists() || entry.isDir())
            missing << record.fFileName;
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
    RemoveMissingFiles(folder);
    int filesRead = 0;
    QDirIterator entries(folder, fileEntries());
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString name = entry.fileName();
        if (!m_db.FindMedia(folder, name).empty())
            continue;
        m_db.AddMedia(ReadRecord(folder, name, int32_t(std::min<qint64>(entry.size(), INT32_MAX))));
        ++filesRead;
        if (progress)
            progress(filesRead);
    }
}
