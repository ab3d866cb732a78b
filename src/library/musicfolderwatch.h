// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/scandepth.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QTimer;

// Watches the music folder and the folders beneath it for changes made outside the program and
// says when they have been still long enough to be scanned again. A burst of changes leads to
// one scan, a change seen while the view is busy is taken up after, and a file still being
// written is waited for. The system watches only so many folders for each user, and other
// programs want theirs: past a few thousand folders, the rest are looked at every few seconds
// instead, a look that compares each folder's modification time with the one it had.
class MusicFolderWatch final : public QObject {
    Q_OBJECT
public:
    // Counts a running scan or command for as long as it lasts, errors included.
    class [[nodiscard]] Hold final {
    public:
        explicit Hold(int& count) : m_count(count) { ++m_count; }
        ~Hold() { --m_count; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        int& m_count;
    };

    // mostWatched is how many folders are watched at most; the others are looked at.
    explicit MusicFolderWatch(QObject* parent, int mostWatched = 4096);

    // Watches folder and, with ScanDepth::Subfolders, the folders beneath it that were read with
    // it (folder first); an empty or missing folder is not watched.
    void Watch(const QString& folder, ScanDepth depth, const QStringList& folders = {});
    // While the returned hold lives, a change of the folder waits.
    Hold HoldOff() { return Hold(m_busy); }
    // After a change: true when the folder may be scanned now; otherwise a later look is
    // planned.
    bool Settled();
    // The folders watched by the system, and those looked at instead.
    int WatchedCount() const { return int(m_watcher.directories().size()); }
    int LookedAtCount() const { return int(m_looked.size()); }

signals:
    // The folder changed and has been quiet for a while.
    void Changed();

private:
    void folderChanged(const QString& folder);
    // Looks at the folders that are not watched, for a change of their modification time.
    void tmrLookTimer();
    // A file was written a moment ago in the music folder or a folder that changed, or in a
    // folder made beneath one since the last scan.
    bool writtenLately() const;

    QFileSystemWatcher m_watcher;
    const int m_mostWatched;
    QString m_folder;
    ScanDepth m_depth = ScanDepth::TopFolder;
    // Every folder the last scan read.
    QSet<QString> m_known;
    // The folders looked at instead of watched, with their modification time at the last scan.
    QHash<QString, qint64> m_looked;
    // The folders that changed since the last scan.
    QSet<QString> m_changed;
    QTimer* tmrWatch;
    QTimer* tmrLook;
    // A scan or a command is running: a change of the folder is taken up after it.
    int m_busy = 0;
    int m_waits = 0;
};
