// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/mymediadb.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A record whose track and disc numbers were read from its file.
struct FilledTrack {
    QString folder;
    QString fileName;
    int32_t track = 0;
    int32_t disc = 0;
};

// Gives the records a library kept from before it knew track numbers their track and disc
// numbers, read from their files on a thread of its own, once: a record is filled with 0 when its
// file is gone or tells none, so the next start finds nothing left to do. Each batch is stored on
// a connection of the thread's own before it comes back through Filled, on the thread that made
// the filler.
class TrackFiller final : public QObject {
    Q_OBJECT
public:
    explicit TrackFiller(QObject* parent = nullptr);
    ~TrackFiller() override;

    // Starts filling the records of this library that lack numbers; a second call while the
    // thread runs does nothing.
    void Start(const QString& library);
    // While paused (a scan or a list load runs), no further file is read.
    void SetPaused(bool paused);
    bool Paused() const;
    // Stops after the file in hand and joins the thread.
    void Stop();
    // Nothing is being filled, and every batch was delivered.
    bool Idle() const;

    // The most records stored in one transaction, so that a write of the window's thread waits
    // for one of them at most.
    static constexpr size_t StoreFiles = 25;

signals:
    void Filled(const std::vector<FilledTrack>& tracks);

private:
    void run(const QString& library);
    // Waits while paused; false once told to stop.
    bool mayGoOn();
    void store(TMyMediaDB& db, const std::vector<int64_t>& ids, const std::vector<FilledTrack>& batch);
    void deliver(std::vector<FilledTrack> batch);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_paused = false;
    bool m_running = false;
    int m_undelivered = 0;
    std::thread m_thread;
};
