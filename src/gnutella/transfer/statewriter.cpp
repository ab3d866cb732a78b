// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/statewriter.h"

#include "gnutella/transfer/downloadstatefile.h"

#include <unistd.h>

namespace gnutella {

StateWriter::StateWriter() : m_thread([this] { run(); }) {}

// Setting m_stopping under the lock means the thread cannot miss it between testing its wait
// predicate and going to sleep. join returns only once run has emptied the queue.
StateWriter::~StateWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void StateWriter::write(const QString& folder, QByteArray encoded, std::vector<int> syncFirst)
{
    {
        std::lock_guard lock(m_mutex);
        // Only the last queued write is merged into, so writes for other folders keep their order:
        // with A then B queued, a new write for A is added after B.
        if (!m_writes.empty() && m_writes.back().folder == folder) {
            // Only the latest state counts; the files the one it replaces spoke of still go first.
            Write& last = m_writes.back();
            last.encoded = std::move(encoded);
            last.syncFirst.insert(last.syncFirst.end(), syncFirst.begin(), syncFirst.end());
        } else {
            m_writes.push_back({folder, std::move(encoded), std::move(syncFirst)});
        }
    }
    m_wake.notify_one();
}

void StateWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_writes.empty(); });
        if (m_writes.empty())
            return; // stopping, with every write done
        Write next = std::move(m_writes.front());
        m_writes.pop_front();
        // The lock is dropped while syncing and saving, so write() on the network thread never
        // waits for the disk.
        lock.unlock();
        // Each descriptor is synced and closed before the state file is replaced.
        for (const int fd : next.syncFirst) {
            ::fdatasync(fd);
            ::close(fd);
        }
        DownloadStateFile(next.folder).save(next.encoded);
        lock.lock();
    }
}

} // namespace gnutella
