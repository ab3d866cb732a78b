// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/addresswindow.h"

namespace gnutella {

namespace {
// Addresses remembered before those whose window ended are let go.
constexpr qsizetype kSweepAbove = 1024;
} // namespace

bool AddressWindow::take(uint32_t ip, qint64 now, int most)
{
    if (m_windows.size() > kSweepAbove)
        forgetOver(now);
    auto window = m_windows.find(ip);
    if (window == m_windows.end())
        window = m_windows.insert(ip, TimeWindow(m_windowMs));
    return window->take(now, most);
}

void AddressWindow::forgetOver(qint64 now)
{
    for (auto it = m_windows.begin(); it != m_windows.end();)
        if (it->over(now))
            it = m_windows.erase(it);
        else
            ++it;
}

} // namespace gnutella
