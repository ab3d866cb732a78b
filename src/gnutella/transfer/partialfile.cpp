// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/partialfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace gnutella {

PartialFile::~PartialFile()
{
    if (m_closedUnsynced >= 0)
        ::close(m_closedUnsynced);
}

void PartialFile::close()
{
    // What was written still has to reach the disk before the state says it did.
    if (m_file.isOpen() && m_unsynced && m_closedUnsynced < 0)
        m_closedUnsynced = ::fcntl(m_file.handle(), F_DUPFD_CLOEXEC, 0);
    m_file.close();
}

int PartialFile::open(const QString& path, int64_t size)
{
    if (m_file.isOpen())
        return 0;
    m_file.setFileName(path);
    errno = 0;
    if (!m_file.open(QIODevice::ReadWrite))
        return errno != 0 ? errno : EACCES;
    if (m_file.size() != size && !m_file.resize(size)) {
        m_file.close();
        return errno != 0 ? errno : ENOSPC;
    }
    return 0;
}

bool PartialFile::write(int64_t offset, const char* bytes, qint64 length)
{
    for (qint64 done = 0; done < length;) {
        const ssize_t wrote =
            m_disk.writeAt(m_file.handle(), bytes + done, size_t(length - done), off_t(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            m_error = wrote < 0 ? errno : ENOSPC;
            return false;
        }
        done += wrote;
    }
    m_unsynced = true;
    return true;
}

int PartialFile::takeUnsynced()
{
    if (!m_unsynced)
        return -1;
    m_unsynced = false;
    if (m_closedUnsynced >= 0)
        return std::exchange(m_closedUnsynced, -1);
    return m_file.isOpen() ? ::fcntl(m_file.handle(), F_DUPFD_CLOEXEC, 0) : -1;
}

bool PartialFile::isFull(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace gnutella
