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

    // Opens (or makes) the file at path and gives it size bytes; 0, or the errno of the failure.
    int open(const QString& path, int64_t size);
    bool isOpen() const { return m_file.isOpen(); }
    void close() { m_file.close(); }

    // Writes bytes at offset; false when the disk refused them (error() says why).
    bool write(int64_t offset, const char* bytes, qint64 length);
    int error() const { return m_error; }
    void clearError() { m_error = 0; }

    // Puts what was written on the disk: called before the state file says it is there.
    void flush();

    // A refused write for want of room, rather than for want of permission.
    static bool isFull(int error);

private:
    const DiskCalls& m_disk;
    QFile m_file;
    int m_error = 0; // errno of a write the disk refused
};

} // namespace gnutella
