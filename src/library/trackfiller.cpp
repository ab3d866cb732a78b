// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/trackfiller.h"

#include "media/fileinfo.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// As far below the window's thread as the hasher.
constexpr int kNiceness = 10;

} // namespace

TrackFiller::TrackFiller(QObject* parent) : QObject(parent) {}

TrackFiller::~TrackFiller()
{
    // Joins the thread before the members run uses through this are destroyed.
    Stop();
}

void TrackFiller::Start(const QString& library)
{
    {
        const std::lock_guard lock(m_mutex);
        // Checked and set under the lock, so a second Start returns while a run lasts; clearing
        // m_stopping keeps an earlier Stop from ending the new run.
        if (m_running)
            return;
        m_running = true;
        m_stopping = false;
    }
    // A run that has ended leaves its thread joinable, and assigning to a joinable std::thread
    // calls std::terminate.
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([this, library] { run(library); });
}

void TrackFiller::SetPaused(bool paused)
{
    {
        const std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_one();
}

bool TrackFiller::Paused() const
{
    const std::lock_guard lock(m_mutex);
    return m_paused;
}

void TrackFiller::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        // Also ends a wait for another writer, since the connection's keepWaiting then returns
        // false; m_running is cleared by run itself.
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool TrackFiller::Idle() const
{
    const std::lock_guard lock(m_mutex);
    return !m_running && m_undelivered == 0;
}

bool TrackFiller::mayGoOn()
{
    std::unique_lock lock(m_mutex);
    // Returns at once when not paused; a spurious wake-up tests the flags again.
    m_wake.wait(lock, [this] { return m_stopping || !m_paused; });
    return !m_stopping;
}

void TrackFiller::store(TMyMediaDB& db, const std::vector<int64_t>& ids,
                        const std::vector<FilledTrack>& batch)
{
    // The batch is ended on both paths; an error then reaches run's catch, which ends the whole
    // fill.
    db.BeginBatch();
    try {
        for (size_t at = 0; at < batch.size(); ++at)
            db.FillTrackNumbers(ids[at], batch[at].track, batch[at].disc);
    } catch (const MediaDBError&) {
        db.EndBatch();
        throw;
    }
    db.EndBatch();
}

void TrackFiller::deliver(std::vector<FilledTrack> batch)
{
    {
        const std::lock_guard lock(m_mutex);
        // Counted before the post, so Idle cannot see zero between here and the emit.
        ++m_undelivered;
    }
    // Posted to this object: a filler destroyed meanwhile takes the call with it.
    QMetaObject::invokeMethod(
        this,
        [this, batch = std::move(batch)] {
            {
                const std::lock_guard lock(m_mutex);
                --m_undelivered;
            }
            emit Filled(batch);
        },
        Qt::QueuedConnection);
}

void TrackFiller::run(const QString& library)
{
    // On Linux a thread id given to setpriority lowers that thread alone, not the rest of the
    // process.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kNiceness);
    try {
        TMyMediaDB db;
        // A write of another connection is waited for until the filler stops: what is left
        // unfilled then is filled at the next start.
        db.OpenConnection(library, [this] {
            const std::lock_guard lock(m_mutex);
            return !m_stopping;
        });
        // Not even the records are read while a list load wants both cores.
        const std::vector<UnnumberedRecord> records =
            mayGoOn() ? db.SelectUnnumbered() : std::vector<UnnumberedRecord>();
        std::vector<int64_t> ids;
        std::vector<FilledTrack> batch;
        for (size_t at = 0; at < records.size(); ++at) {
            if (!mayGoOn())
                break;
            const UnnumberedRecord& record = records[at];
            const FileInfo info = ReadFileInfo(record.folder + QLatin1Char('/') + record.fileName);
            ids.push_back(record.id);
            batch.push_back({record.folder, record.fileName, info.Track, info.Disc});
            // A batch goes when it reaches StoreFiles or the records end: 60 records give 25, 25
            // and 10. Records read since the last store are not stored when mayGoOn turns false.
            if (batch.size() == StoreFiles || at + 1 == records.size()) {
                store(db, ids, batch);
                deliver(std::move(batch));
                batch.clear();
                ids.clear();
            }
        }
    } catch (const MediaDBError& error) {
        qWarning("Tavrin: track numbers could not be kept in the library: %s", error.what());
    }
    const std::lock_guard lock(m_mutex);
    // Cleared on every path, after an error too, so Idle can report the fill done and Start may
    // run again.
    m_running = false;
}
