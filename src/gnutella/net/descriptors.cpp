// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>

namespace gnutella {

int FreeDescriptors()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return INT_MAX;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return INT_MAX; // no way to tell: the kernel's own refusal is the limit
    int open = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++open;
    closedir(folder);
    // The folder itself was open while it was read.
    return int(std::min<rlim_t>(limit.rlim_cur, INT_MAX)) - (open - 1);
}

} // namespace gnutella
