// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/diskcalls.h"

#include <QFile>

namespace gnutella {

// The partial file of one download. It has the final size from the start: chunks land where
// they belong, and a player reads what has arrived from the beginning. A write the disk refuses
// is remembered until cleared, so the download can be stopped with the state it calls for.
class PartialFile final {
public:
    explicit PartialFile(const DiskCalls& disk) : m_disk(disk) {}
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Opens (or makes) the file at path and gives it size bytes; 0, or the errno of the failure.
    int open(const QString& path, int64_t size);
    bool isOpen() const { return m_file.isOpen(); }
    void close();

    // Writes bytes at offset; false when the disk refused them (error() says why).
    bool write(int64_t offset, const char* bytes, qint64 length);
    int error() const { return m_error; }
    void clearError() { m_error = 0; }

    // A descriptor of the file of its own, for putting what was written since the last call on
    // the disk before the state file says it is there (the caller closes it); -1 when nothing
    // was. It reaches the file after a close and a rename too.
    int takeUnsynced();

    // A refused write for want of room, rather than for want of permission.
    static bool isFull(int error);

private:
    const DiskCalls& m_disk;
    QFile m_file;
    int m_error = 0; // errno of a write the disk refused
    bool m_unsynced = false;   // written since the last takeUnsynced()
    int m_closedUnsynced = -1; // a descriptor kept at a close, while m_unsynced
};

} // namespace gnutella
