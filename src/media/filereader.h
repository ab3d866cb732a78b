// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Read-only access to one regular file by absolute offset. Small reads are served from a
// block read ahead of them, so walking a tag's frames costs few system calls. Anything that is
// not a regular file (a folder, a pipe, a device) fails to open, so a reader never blocks.
class FileReader final {
public:
    explicit FileReader(const QString& path);
    // The first bytes of a file of size bytes, already read: reads beyond them find the end of
    // the file there, so a tag larger than them is read as far as they go.
    FileReader(const QByteArray& head, int64_t size);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool isOpen() const { return m_fd >= 0 || m_inMemory; }
    int64_t size() const { return m_size; }

    // Copies up to length bytes at offset into target; returns how many were read, or -1 on an
    // error. Fewer than length bytes means the end of the file was reached.
    int64_t read(int64_t offset, void* target, size_t length);

private:
    int m_fd = -1;
    bool m_inMemory = false;
    QByteArray m_head;
    int64_t m_size = 0;
    // One page holds the tag header, a small tag and the search window behind it; the copy of
    // a larger block cost more than the reads it saved.
    static constexpr size_t kBlock = 4096;
    unsigned char m_block[kBlock];
    int64_t m_blockOffset = -1;
    size_t m_blockLength = 0;
};
