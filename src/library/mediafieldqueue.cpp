// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mediafieldqueue.h"

MediaFieldQueue::Text MediaFieldQueue::keep(Batch& batch, std::string_view text)
{
    // A null text is kept as kNull, so view gives back a null view and a missing field stays apart
    // from an empty one.
    if (!text.data())
        return {0, kNull};
    // An offset rather than a pointer: later appends may move the bytes.
    const Text kept{uint32_t(batch.bytes.size()), uint32_t(text.size())};
    batch.bytes.append(text);
    return kept;
}

std::string_view MediaFieldQueue::view(const Batch& batch, Text text)
{
    return text.size == kNull ? std::string_view() : std::string_view(batch.bytes).substr(text.at, text.size);
}

bool MediaFieldQueue::push(const MediaFields& f)
{
    Batch& b = m_filling;
    b.records.push_back({keep(b, f.folder), keep(b, f.fileName), keep(b, f.title), keep(b, f.artist),
                         keep(b, f.album), keep(b, f.genre), keep(b, f.year), keep(b, f.sha1), f.fileSize,
                         f.quality, f.seconds, f.hashedSize, f.hashedTime, f.track, f.disc});
    // Until the batch is full a push only appends, without taking the lock.
    if (b.records.size() < kBatchRecords)
        return true;
    handOver();
    const std::lock_guard lock(m_mutex);
    // False tells the reader to stop once the queue was cancelled.
    return !m_cancelled;
}

void MediaFieldQueue::handOver()
{
    std::unique_lock lock(m_mutex);
    // The reader waits here while kMostWaiting batches are queued; a cancel wakes it, and the
    // filling batch is then kept rather than queued.
    m_changed.wait(lock, [this] { return m_cancelled || m_waiting.size() < kMostWaiting; });
    if (m_cancelled)
        return;
    m_waiting.push_back(std::move(m_filling));
    // A spare batch is reused, so its buffers keep the room they grew to.
    if (m_spare.empty()) {
        m_filling = {};
    } else {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    }
    // Cleared after the move as well, since a moved-from string or vector is left in an
    // unspecified state.
    m_filling.bytes.clear();
    m_filling.records.clear();
    lock.unlock();
    m_changed.notify_all();
}

void MediaFieldQueue::close(std::exception_ptr error)
{
    // After a failure the part-filled batch is dropped, not handed over.
    if (!error && !m_filling.records.empty())
        handOver();
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_error = error;
    }
    m_changed.notify_all();
}

void MediaFieldQueue::cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
}

void MediaFieldQueue::drain(const std::function<void(const MediaFields&)>& take)
{
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_closed || !m_waiting.empty(); });
            // Batches queued before closing are all taken first; the error is rethrown only once
            // none is left.
            if (m_waiting.empty()) {
                if (m_error)
                    std::rethrow_exception(m_error);
                return;
            }
            batch = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        // Wakes a reader waiting in handOver for room in the queue.
        m_changed.notify_all();
        for (const Record& r : batch.records) {
            // The fields point into batch.bytes, so they are valid only during take.
            MediaFields f;
            f.folder = view(batch, r.folder);
            f.fileName = view(batch, r.fileName);
            f.fileSize = r.fileSize;
            f.title = view(batch, r.title);
            f.artist = view(batch, r.artist);
            f.album = view(batch, r.album);
            f.genre = view(batch, r.genre);
            f.year = view(batch, r.year);
            f.quality = r.quality;
            f.seconds = r.seconds;
            f.sha1 = view(batch, r.sha1);
            f.hashedSize = r.hashedSize;
            f.hashedTime = r.hashedTime;
            f.track = r.track;
            f.disc = r.disc;
            take(f);
        }
        const std::lock_guard lock(m_mutex);
        // The emptied batch becomes a spare, so handOver can reuse its buffers.
        m_spare.push_back(std::move(batch));
    }
}
