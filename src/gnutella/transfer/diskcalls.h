// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <sys/types.h>

namespace gnutella {

// The writes and renames the downloads make on disk, as functions a test can replace to play a
// full or refusing disk.
struct DiskCalls {
    using WriteAt = std::function<ssize_t(int fd, const void* bytes, size_t length, off_t offset)>;
    // Renames a file without replacing one that exists; 0, or -1 with errno set.
    using Rename = std::function<int(const char* from, const char* to)>;

    DiskCalls();

    WriteAt writeAt;
    Rename renameFile;
};

} // namespace gnutella
