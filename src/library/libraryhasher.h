// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/mymediadb.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A library file to hash, with what the library knows of its last hashing.
struct HashJob {
    QString folder;
    QString fileName;
    QString sha1;           // empty when never hashed
    int64_t hashedSize = 0; // the size and modification time it was hashed at
    int64_t hashedTime = 0;
    // Where the owner expects to find the file again, when it knows; a guess it checks.
    int hint = -1;
};

// A file to hash as a long list hands it, its folder and name kept by its group.
struct FolderFile {
    int64_t hashedSize = 0; // the size and modification time it was hashed at
    int64_t hashedTime = 0;
    int hint = -1;
    bool hashed = false; // it has a SHA-1
    // Where its name lies among its group's names.
    uint32_t nameAt = 0;
    uint32_t nameSize = 0;
};

// Files of one folder to hash, their names laid end to end as their bytes: a list of a hundred
// thousand files costs no allocation for each.
struct FolderFiles {
    QString folder;
    std::string names;
    std::vector<FolderFile> files;

    // Appends a file; its name is its bytes, or a QString as DecodeFileName made it.
    void add(std::string_view name, FolderFile file);
    void add(const QString& name, FolderFile file);
    QString nameOf(const FolderFile& file) const;
};

// Adds a file to the last group when it is of the same folder, or to a new one; a last group
// without files yet (made ahead with room for many) takes the folder of the first.
void AddToFolders(std::vector<FolderFiles>& groups, const QString& folder, const QString& fileName, FolderFile file);

// A file hashed: its SHA-1 urn with the size and modification time it had.
struct HashedFile {
    QString folder;
    QString fileName;
    QString sha1;
    int64_t size = 0;
    int64_t time = 0;
    int hint = -1;
};

// Hashes library files on a thread of its own, so that reading whole files never holds up the
// window. The thread runs from construction until Stop() (or destruction) joins it. Once told the
// library, it stores each batch there on a connection of its own before the batch comes back
// through Hashed, on the thread that made the hasher.
class LibraryHasher final : public QObject {
    Q_OBJECT
public:
    explicit LibraryHasher(QObject* parent = nullptr);
    ~LibraryHasher() override;

    // Replaces the files waiting with these. A file is hashed when it has no SHA-1 yet or its
    // size or modification time differ from those it was hashed at.
    void Hash(std::vector<HashJob> files);
    // The same for files given folder by folder.
    void Hash(std::vector<FolderFiles> files);
    // Adds one file to those waiting.
    void Add(HashJob file);
    // The library file that keeps the files' hashes; none, and batches are only sent back.
    void SetLibrary(const QString& fileName);
    // While paused (a scan runs), no further file is started; the one in hand is finished.
    void SetPaused(bool paused);
    bool Paused() const;
    // Drops the files waiting, stops the thread after the file in hand and joins it.
    void Stop();
    // No file is waiting or being hashed, and every result was delivered.
    bool Idle() const;

    // The most files in one batch, and the longest a finished file waits for its batch.
    static constexpr size_t BatchFiles = 200;
    static constexpr int BatchMilliseconds = 250;
    // The most files stored in one transaction: a write of the window's thread waits at most
    // for one of them.
    static constexpr size_t StoreFiles = 25;

signals:
    void Hashed(const std::vector<HashedFile>& files);

private:
    void run();
    // Keeps a batch in the library, when there is one; then sends it to the owner's thread.
    void deliver(std::vector<HashedFile> batch);
    void store(const std::vector<HashedFile>& batch);
    // Opens the library the owner named last, when it is not open yet; false without one.
    bool openLibrary();

    // No file is waiting. Called under the lock.
    bool noneWaiting() const { return m_nextGroup >= m_waiting.size(); }
    // A file taken to hash, with its folder.
    struct Taken {
        QString folder;
        QString fileName;
        FolderFile file;
    };
    // Takes the next file waiting, when one is. Called under the lock.
    Taken takeNext();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // The files waiting are those from file m_nextFile of group m_nextGroup on; the ones before
    // were taken.
    std::vector<FolderFiles> m_waiting;
    size_t m_nextGroup = 0;
    size_t m_nextFile = 0;
    // Files a new list replaced, freed by the hasher's thread rather than the window's.
    std::vector<FolderFiles> m_replaced;
    bool m_stopping = false;
    bool m_paused = false;
    bool m_working = false;
    int m_undelivered = 0; // batches sent to the owner's thread that have not arrived yet
    QString m_library;
    // The hasher's thread's own connection, used by that thread only.
    TMyMediaDB m_db;
    std::thread m_thread;
};
