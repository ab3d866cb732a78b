// SPDX-License-Identifier: GPL-3.0-or-later
#include "threadinside.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

// The thread's current network namespace is opened first so the destructor can switch back to it.
// m_inside is true only if both descriptors opened and setns succeeded.
ThreadInside::ThreadInside(const QString& ns)
    : m_original(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
{
    const int target = open(qPrintable(QStringLiteral("/var/run/netns/") + ns), O_RDONLY | O_CLOEXEC);
    m_inside = m_original >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        close(target);
}

// The thread switches back only if the constructor switched it. Sockets made meanwhile keep their
// namespace.
ThreadInside::~ThreadInside()
{
    if (m_inside)
        setns(m_original, CLONE_NEWNET);
    if (m_original >= 0)
        close(m_original);
}
