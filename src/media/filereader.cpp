// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/filereader.h"

#include "common/localnames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// pread may return fewer bytes than asked, so the rest is asked again; EINTR retries, 0 ends the
// loop at the end of the file, and the count read so far is returned.
int64_t readFully(int fd, int64_t offset, unsigned char* target, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, target + done, length - done, offset + done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += size_t(got);
    }
    return int64_t(done);
}

} // namespace

FileReader::FileReader(const QString& path)
{
    const QByteArray local = EncodeFileName(path);
    // An empty name or one holding a NUL cannot be given to open as a C string; the reader stays
    // closed.
    if (local.isEmpty() || local.contains('\0'))
        return;
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer.
    m_fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        return;
    struct stat info{};
    // fstat on the descriptor tests the file that was opened, not whatever the path names by now.
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = info.st_size;
}

FileReader::FileReader(const QByteArray& head, int64_t size)
    : m_inMemory(true), m_head(head), m_size(std::max<int64_t>(size, 0))
{
}

FileReader::~FileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int64_t FileReader::read(int64_t offset, void* target, size_t length)
{
    if (!isOpen() || offset < 0)
        return -1;
    auto* out = static_cast<unsigned char*>(target);
    if (m_inMemory) {
        // Bounded by both the head and the size: with a head of 1000 bytes, 200 asked at 900 give
        // 100, and a read past the head gives 0.
        const int64_t available = std::min<int64_t>(m_head.size(), m_size) - offset;
        const size_t count = size_t(std::clamp<int64_t>(available, 0, int64_t(length)));
        if (count > 0)
            std::memcpy(out, m_head.constData() + offset, count);
        return int64_t(count);
    }
    if (length > kBlock)
        return readFully(m_fd, offset, out, length);
    const bool cached = m_blockOffset >= 0 && offset >= m_blockOffset &&
                        offset + int64_t(length) <= m_blockOffset + int64_t(m_blockLength);
    if (!cached) {
        // A miss loads a whole block from the asked offset, so small reads further on hit it: 10
        // bytes at 5000 load 5000 to 9095.
        const int64_t got = readFully(m_fd, offset, m_block, kBlock);
        if (got < 0) {
            // Forgets the block so a later read does not take it for cached.
            m_blockOffset = -1;
            return -1;
        }
        m_blockOffset = offset;
        m_blockLength = size_t(got);
    }
    const int64_t available = m_blockOffset + int64_t(m_blockLength) - offset;
    // Near the end the block is short: 16 bytes asked at 5004 in a file of 5010 bytes load 6 and
    // give 6.
    const size_t count = size_t(std::min<int64_t>(int64_t(length), std::max<int64_t>(available, 0)));
    std::memcpy(out, m_block + (offset - m_blockOffset), count);
    return int64_t(count);
}
