// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

class QTimer;

// Watches the music folder for changes made outside the program and says when the folder has
// been still long enough to be scanned again. A burst of changes leads to one scan, a change
// seen while the view is busy is taken up after, and a file still being written is waited for.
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

    explicit MusicFolderWatch(QObject* parent);

    // Watches this folder alone; an empty or missing folder is not watched.
    void Watch(const QString& folder);
    // While the returned hold lives, a change of the folder waits.
    Hold HoldOff() { return Hold(m_busy); }
    // After a change: true when the folder may be scanned now (and it is watched anew, in case
    // it was removed and made again); otherwise a later look is planned.
    bool Settled();

signals:
    // The folder changed and has been quiet for a while.
    void Changed();

private:
    QFileSystemWatcher m_watcher;
    QString m_folder;
    QTimer* tmrWatch;
    // A scan or a command is running: a change of the folder is taken up after it.
    int m_busy = 0;
    int m_waits = 0;
};
