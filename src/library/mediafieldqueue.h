// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/mediafields.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Hands records read on one thread to another in batches, their texts copied, so that SQLite
// steps through the next records while the records before are made into what the reader's
// caller keeps. The reading thread pushes, then closes (or fails); the taking thread drains.
class MediaFieldQueue final {
public:
    // Copies a record into the batch being filled; waits while as many batches as the queue holds
    // are waiting to be taken. Returns false once the taker gave up: the reader stops.
    bool push(const MediaFields& fields);
    // No more records come; with an error, when the read failed.
    void close(std::exception_ptr error = nullptr);
    // Hands each record to take, in the order pushed, until the queue is closed and empty; then
    // rethrows the reader's error, if any.
    void drain(const std::function<void(const MediaFields&)>& take);
    // The taker stops taking: a reader waiting to push is let go.
    void cancel();

private:
    // Texts are kept as their place in the batch's bytes; a NULL text as kNull.
    struct Text {
        uint32_t at = 0;
        uint32_t size = 0;
    };
    struct Record {
        Text folder, fileName, title, artist, album, genre, year, sha1;
        int32_t fileSize = 0;
        int32_t quality = 0;
        int32_t seconds = 0;
        int64_t hashedSize = 0;
        int64_t hashedTime = 0;
        int32_t track = 0;
        int32_t disc = 0;
    };
    struct Batch {
        std::string bytes;
        std::vector<Record> records;
    };
    static constexpr uint32_t kNull = UINT32_MAX;
    static constexpr size_t kBatchRecords = 1024;
    static constexpr size_t kMostWaiting = 4;

    Text keep(Batch& batch, std::string_view text);
    static std::string_view view(const Batch& batch, Text text);
    // Hands the batch being filled to the taker.
    void handOver();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_waiting;
    // Batches taken, their room kept for the reader to fill again.
    std::vector<Batch> m_spare;
    Batch m_filling;
    bool m_closed = false;
    bool m_cancelled = false;
    std::exception_ptr m_error;
};
