// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/libraryhasher.h"

#include "common/localnames.h"
#include "common/sha1urn.h"

#include <QElapsedTimer>
#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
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
    struct stat info {};
    if (::stat(EncodeFileName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, int64_t(info.st_size), int64_t(info.st_mtim.tv_sec)};
}

} // namespace

LibraryHasher::LibraryHasher(QObject* parent) : QObject(parent), m_thread([this] { run(); }) {}

LibraryHasher::~LibraryHasher()
{
    Stop();
}

void FolderFiles::add(std::string_view name, FolderFile file)
{
    file.nameAt = uint32_t(names.size());
    file.nameSize = uint32_t(name.size());
    names.append(name);
    files.push_back(file);
}

void FolderFiles::add(const QString& name, FolderFile file)
{
    const QByteArray bytes = EncodeFileName(name);
    add(std::string_view(bytes.constData(), size_t(bytes.size())), file);
}

QString FolderFiles::nameOf(const FolderFile& file) const
{
    return DecodeFileName(std::string_view(names.data() + file.nameAt, file.nameSize));
}

void AddToFolders(std::vector<FolderFiles>& groups, const QString& folder, const QString& fileName, FolderFile file)
{
    if (groups.empty() || (!groups.back().files.empty() && groups.back().folder != folder))
        groups.emplace_back();
    if (groups.back().files.empty())
        groups.back().folder = folder;
    groups.back().add(fileName, file);
}

namespace {

void addJob(std::vector<FolderFiles>& groups, HashJob&& job)
{
    AddToFolders(groups, job.folder, job.fileName, {job.hashedSize, job.hashedTime, job.hint, !job.sha1.isEmpty()});
}

} // namespace

void LibraryHasher::Hash(std::vector<HashJob> files)
{
    // Files that follow each other in one folder share one group.
    std::vector<FolderFiles> waiting;
    for (HashJob& job : files)
        addJob(waiting, std::move(job));
    Hash(std::move(waiting));
}

void LibraryHasher::Hash(std::vector<FolderFiles> files)
{
    // A folder without files would leave a group with none to take.
    std::erase_if(files, [](const FolderFiles& group) { return group.files.empty(); });
    {
        const std::lock_guard lock(m_mutex);
        if (m_replaced.empty())
            m_replaced.swap(m_waiting);
        m_waiting.swap(files);
        m_nextGroup = 0;
        m_nextFile = 0;
    }
    m_wake.notify_one();
}

void LibraryHasher::Add(HashJob file)
{
    {
        const std::lock_guard lock(m_mutex);
        // With nothing waiting the list is empty (taking the last file clears it): a new group.
        addJob(m_waiting, std::move(file));
    }
    m_wake.notify_one();
}

LibraryHasher::Taken LibraryHasher::takeNext()
{
    FolderFiles& group = m_waiting[m_nextGroup];
    Taken taken{group.folder, group.nameOf(group.files[m_nextFile]), group.files[m_nextFile]};
    if (++m_nextFile == group.files.size()) {
        m_nextFile = 0;
        ++m_nextGroup;
    }
    if (noneWaiting()) {
        m_waiting.clear();
        m_nextGroup = 0;
    }
    return taken;
}

void LibraryHasher::SetLibrary(const QString& fileName)
{
    const std::lock_guard lock(m_mutex);
    m_library = fileName;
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
        m_nextGroup = 0;
        m_nextFile = 0;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool LibraryHasher::Paused() const
{
    const std::lock_guard lock(m_mutex);
    return m_paused;
}

bool LibraryHasher::Idle() const
{
    const std::lock_guard lock(m_mutex);
    return noneWaiting() && !m_working && m_undelivered == 0;
}

bool LibraryHasher::openLibrary()
{
    QString library;
    {
        const std::lock_guard lock(m_mutex);
        library = m_library;
    }
    if (library.isEmpty())
        return false;
    if (library == m_db.fileName())
        return true;
    try {
        // A write of another connection is waited for until the hasher stops: a batch left
        // unstored then is hashed again at the next start.
        m_db.OpenConnection(library, [this] {
            const std::lock_guard lock(m_mutex);
            return !m_stopping;
        });
        return true;
    } catch (const MediaDBError& error) {
        qWarning("Tavrin: hashes cannot be kept in the library: %s", error.what());
        return false;
    }
}

void LibraryHasher::store(const std::vector<HashedFile>& batch)
{
    if (batch.empty() || !openLibrary())
        return;
    try {
        for (size_t first = 0; first < batch.size(); first += StoreFiles) {
            m_db.BeginBatch();
            try {
                const size_t end = std::min(batch.size(), first + StoreFiles);
                for (size_t at = first; at < end; ++at) {
                    const HashedFile& file = batch[at];
                    m_db.UpdateMediaHash(file.folder, file.fileName, file.sha1, file.size, file.time);
                }
            } catch (const MediaDBError&) {
                m_db.EndBatch();
                throw;
            }
            m_db.EndBatch();
        }
    } catch (const MediaDBError& error) {
        qWarning("Tavrin: a file's SHA-1 could not be kept in the library: %s", error.what());
    }
}

void LibraryHasher::deliver(std::vector<HashedFile> batch)
{
    // Counted in m_undelivered by the caller, under the lock, so the hasher is not idle until the
    // batch is stored and has arrived.
    store(batch);
    // Posted to this object: a hasher destroyed meanwhile takes the call with it.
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
        Taken job;
        {
            std::unique_lock lock(m_mutex);
            if (noneWaiting() && m_working) {
                m_working = false;
                ++m_undelivered;
                lock.unlock();
                deliver(std::move(batch));
                batch.clear();
                // The list is done: what the log gathered goes into the library file now, on
                // this thread, rather than at a commit of the window's thread.
                m_db.Checkpoint();
                lock.lock();
            }
            m_wake.wait(lock, [this] {
                return m_stopping || !m_replaced.empty() || (!m_paused && !noneWaiting());
            });
            if (m_stopping)
                return;
            if (!m_replaced.empty()) {
                std::vector<FolderFiles> replaced;
                replaced.swap(m_replaced);
                lock.unlock();
                continue;
            }
            job = takeNext();
            m_working = true;
        }
        if (!sinceBatch.isValid())
            sinceBatch.start();
        const FolderFile& file = job.file;
        const QString path = job.folder + QLatin1Char('/') + job.fileName;
        const FileState before = stateOf(path);
        const bool unchanged =
            file.hashed && before.size == file.hashedSize && before.time == file.hashedTime;
        if (before.exists && !unchanged) {
            const QString sha1 = Sha1Urn::OfFile(path);
            // A file written while it was read is hashed again at the next scan.
            const FileState after = stateOf(path);
            if (!sha1.isEmpty() && after.exists && after.size == before.size && after.time == before.time)
                batch.push_back({job.folder, job.fileName, sha1, before.size, before.time, file.hint});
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
