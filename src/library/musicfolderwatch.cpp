// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/musicfolderwatch.h"

#include "common/localnames.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>
#include <sys/stat.h>

namespace {

// How quiet the folder must be before a change made outside the program is taken up.
constexpr int kWatchMilliseconds = 1000;
// A file written a moment ago may still be growing (a copy in progress), and a scan reads its
// tags and length once only: the scan waits until the folder is still, but not for ever.
constexpr int kMostWatchWaits = 30;
// How often the folders that are not watched are looked at: a look costs one status read per
// folder.
constexpr int kLookMilliseconds = 3000;
// A look for files being written goes no further than this many new folders, so that a large
// tree copied in does not make every look long.
constexpr int kMostNewFolders = 1000;

// The folder's modification time in nanoseconds, -1 when it is gone: a file made in the same
// millisecond as the last look still shows.
qint64 modifiedAt(const QString& folder)
{
    struct stat found {};
    if (::stat(EncodeFileName(folder).constData(), &found) != 0)
        return -1;
    return qint64(found.st_mtim.tv_sec) * 1'000'000'000 + found.st_mtim.tv_nsec;
}

} // namespace

MusicFolderWatch::MusicFolderWatch(QObject* parent, int mostWatched)
    : QObject(parent), m_mostWatched(mostWatched), tmrWatch(new QTimer(this)), tmrLook(new QTimer(this))
{
    tmrWatch->setObjectName(QStringLiteral("tmrWatch"));
    tmrWatch->setInterval(kWatchMilliseconds);
    tmrWatch->setSingleShot(true);
    connect(tmrWatch, &QTimer::timeout, this, &MusicFolderWatch::Changed);
    tmrLook->setObjectName(QStringLiteral("tmrLook"));
    tmrLook->setInterval(kLookMilliseconds);
    connect(tmrLook, &QTimer::timeout, this, &MusicFolderWatch::tmrLookTimer);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &MusicFolderWatch::folderChanged);
}

void MusicFolderWatch::Watch(const QString& folder, ScanDepth depth, const QStringList& folders)
{
    m_folder = folder;
    m_depth = depth;
    m_changed.clear();
    m_looked.clear();
    QStringList wanted = folders.isEmpty() ? QStringList{folder} : folders;
    if (folder.isEmpty() || !QDir(folder).exists())
        wanted.clear();
    m_known = QSet<QString>(wanted.begin(), wanted.end());
    // Only the folders that came or went are told to the system: watching ten thousand folders
    // anew after every scan would cost more than the scan.
    const QStringList watched = m_watcher.directories();
    const QSet<QString> kept(watched.begin(), watched.end());
    QStringList gone;
    for (const QString& path : watched)
        if (!m_known.contains(path))
            gone << path;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    qsizetype room = m_mostWatched - (watched.size() - gone.size());
    QStringList added;
    for (const QString& path : std::as_const(wanted)) {
        if (kept.contains(path))
            continue;
        if (room > 0) {
            added << path;
            --room;
        } else {
            m_looked.insert(path, modifiedAt(path));
        }
    }
    // Folders the system refuses to watch (its limit reached) are looked at instead.
    if (!added.isEmpty())
        for (const QString& refused : m_watcher.addPaths(added))
            m_looked.insert(refused, modifiedAt(refused));
    if (m_looked.isEmpty())
        tmrLook->stop();
    else
        tmrLook->start();
}

void MusicFolderWatch::folderChanged(const QString& folder)
{
    m_changed.insert(folder);
    // Each change restarts the wait, so a burst of changes leads to one scan.
    tmrWatch->start();
}

void MusicFolderWatch::tmrLookTimer()
{
    for (auto it = m_looked.begin(); it != m_looked.end(); ++it) {
        const qint64 now = modifiedAt(it.key());
        if (now != it.value()) {
            it.value() = now;
            folderChanged(it.key());
        }
    }
}

bool MusicFolderWatch::writtenLately() const
{
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-kWatchMilliseconds);
    QStringList folders{m_folder};
    for (const QString& folder : m_changed)
        if (folder != m_folder)
            folders << folder;
    int newFolders = 0;
    for (qsizetype at = 0; at < folders.size(); ++at) {
        QDirIterator entries(folders[at],
                             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (entries.hasNext()) {
            entries.next();
            const QFileInfo entry = entries.fileInfo();
            if (!entry.isDir()) {
                if (entry.lastModified() > since)
                    return true;
            } else if (m_depth == ScanDepth::Subfolders && !entry.isHidden() &&
                       !m_known.contains(entry.filePath()) && newFolders < kMostNewFolders) {
                // A folder made since the last scan may be filling still (an album copied in).
                ++newFolders;
                folders << entry.filePath();
            }
        }
    }
    return false;
}

bool MusicFolderWatch::Settled()
{
    // A change seen during a scan or a command is taken up once it is over.
    if (m_busy) {
        tmrWatch->start();
        return false;
    }
    if (m_waits < kMostWatchWaits && writtenLately()) {
        ++m_waits;
        tmrWatch->start();
        return false;
    }
    m_waits = 0;
    return true;
}
