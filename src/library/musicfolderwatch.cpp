// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/musicfolderwatch.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QTimer>

namespace {

// How quiet the folder must be before a change made outside the program is taken up.
constexpr int kWatchMilliseconds = 1000;
// A file written a moment ago may still be growing (a copy in progress), and a scan reads its
// tags and length once only: the scan waits until the folder is still, but not for ever.
constexpr int kMostWatchWaits = 30;

bool writtenLately(const QString& folder)
{
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-kWatchMilliseconds);
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        if (entries.fileInfo().lastModified() > since)
            return true;
    }
    return false;
}

} // namespace

MusicFolderWatch::MusicFolderWatch(QObject* parent) : QObject(parent), tmrWatch(new QTimer(this))
{
    tmrWatch->setObjectName(QStringLiteral("tmrWatch"));
    tmrWatch->setInterval(kWatchMilliseconds);
    tmrWatch->setSingleShot(true);
    connect(tmrWatch, &QTimer::timeout, this, &MusicFolderWatch::Changed);
    // Each change restarts the wait, so a burst of changes leads to one scan.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, tmrWatch, qOverload<>(&QTimer::start));
}

void MusicFolderWatch::Watch(const QString& folder)
{
    m_folder = folder;
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!folder.isEmpty() && QDir(folder).exists())
        m_watcher.addPath(folder);
}

bool MusicFolderWatch::Settled()
{
    // A change seen during a scan or a command is taken up once it is over.
    if (m_busy) {
        tmrWatch->start();
        return false;
    }
    if (m_waits < kMostWatchWaits && writtenLately(m_folder)) {
        ++m_waits;
        tmrWatch->start();
        return false;
    }
    m_waits = 0;
    // A folder that was removed and made again is watched anew.
    Watch(m_folder);
    return true;
}
