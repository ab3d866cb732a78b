// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace gnutella {

// Writes the downloads' state file on a thread of its own, so that neither a chunk nor a landed
// file waits for the disk on the network thread. Each write first puts on disk the bytes of the
// files it speaks of (descriptors of their own, which follow a file through its rename into the
// downloads folder), then replaces the state file whole: after a crash the file never says more
// than the disk holds. Writes handed over faster than the disk takes them are joined into the
// latest, still after every file the earlier ones were to put on disk. The thread is started here
// and joined when this ends, once the last write handed over is done.
class StateWriter final {
public:
    StateWriter();
    ~StateWriter();
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    // Writes encoded as the state file of the partials folder once the files behind syncFirst
    // (descriptors this takes and closes) are on disk.
    void write(const QString& folder, QByteArray encoded, std::vector<int> syncFirst);

private:
    struct Write {
        QString folder;
        QByteArray encoded;
        std::vector<int> syncFirst;
    };
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Write> m_writes; // waiting, oldest first; at most one a folder in a row
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace gnutella
