#include "library/libraryhasher.h"

#include "common/sha1urn.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kNiceness = 10;

struct FileState {
    bool exists = false;
    int64_t size = 0;
    int64_t time = 0;
};

FileState stateOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {true, info.size(), info.lastModified().toSecsSinceEpoch()};
}

} // namespace

LibraryHasher::LibraryHasher(QObject* parent) : QObject(parent), m_thread([this] { run(); }) {}

LibraryHasher::~LibraryHasher()
{
    Stop();
}

void LibraryHasher::Hash(std::vector<HashJob> files)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_replaced.empty())
            m_replaced.swap(m_waiting);
        m_waiting.swap(files);
        m_next = 0;
    }
    m_wake.notify_one();
}

void LibraryHasher::Add(HashJob file)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(file));
    }
    m_wake.notify_one();
}

void LibraryHasher::SetPaused(bool paused)
{
    {
        const std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_one();
}

void LibraryHasher::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
        m_next = 0;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool LibraryHasher::Idle() const
{
    const std::lock_guard lock(m_mutex);
    return noneWaiting() && !m_working && m_undelivered == 0;
}

void LibraryHasher::deliver(std::vector<HashedFile> batch)
{
    // Counted in m_undelivered by the caller, under the lock. Posted to this object: a hasher destroyed
    // meanwhile takes the call with it.
    QMetaObject::invokeMethod(
        this,
        [this, batch = std::move(batch)] {
            {
                const std::lock_guard lock(m_mutex);
                --m_undelivered;
            }
            if (!batch.empty())
                emit Hashed(batch);
        },
        Qt::QueuedConnection);
}

void LibraryHasher::run()
{
    // Below the window's thread, so that hashing takes the time the rest leaves over.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kNiceness);
    std::vector<HashedFile> batch;
    QElapsedTimer sinceBatch;
    for (;;) {
        HashJob job;
        {
            std::unique_lock lock(m_mutex);
            if (noneWaiting() && m_working) {
                m_working = false;
                ++m_undelivered;
                lock.unlock();
                deliver(std::move(batch));
                batch.clear();
                lock.lock();
            }
            m_wake.wait(lock, [this] {
                return m_stopping || !m_replaced.empty() || (!m_paused && !noneWaiting());
            });
            if (m_stopping)
                return;
            if (!m_replaced.empty()) {
                std::vector<HashJob> replaced;
                replaced.swap(m_replaced);
                lock.unlock();
                continue;
            }
            job = std::move(m_waiting[m_next++]);
            if (noneWaiting()) {
                m_waiting.clear();
                m_next = 0;
            }
            m_working = true;
        }
        if (!sinceBatch.isValid())
            sinceBatch.start();
        const QString path = job.folder + QLatin1Char('/') + job.fileName;
        const FileState before = stateOf(path);
        const bool unchanged =
            !job.sha1.isEmpty() && before.size == job.hashedSize && before.time == job.hashedTime;
        if (before.exists && !unchanged) {
            const QString sha1 = Sha1Urn::OfFile(path);
            // A file written while it was read is hashed again at the next scan.
            const FileState after = stateOf(path);
            if (!sha1.isEmpty() && after.exists && after.size == before.size && after.time == before.time)
                batch.push_back({job.folder, job.fileName, sha1, before.size, before.time, job.hint});
        }
        if (batch.size() >= BatchFiles || (!batch.empty() && sinceBatch.elapsed() >= BatchMilliseconds)) {
            {
                const std::lock_guard lock(m_mutex);
                ++m_undelivered;
            }
            deliver(std::move(batch));
            batch.clear();
            sinceBatch.start();
        }
    }
}
