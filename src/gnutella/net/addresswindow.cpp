#include "gnutella/net/addresswindow.h"

namespace gnutella {

namespace {
// Addresses remembered before those whose window ended are let go.
constexpr qsizetype kSweepAbove = 1024;
} // namespace

bool AddressWindow::take(uint32_t ip, qint64 now)
{
    if (m_times.size() > kSweepAbove)
        forgetBefore(now - m_windowMs);
    std::deque<qint64>& times = m_times[ip];
    while (!times.empty() && times.front() <= now - m_windowMs)
        times.pop_front();
    if (int(times.size()) >= m_most)
        return false;
    times.push_back(now);
    return true;
}

void AddressWindow::forgetBefore(qint64 time)
{
    for (auto it = m_times.begin(); it != m_times.end();)
        if (it->empty() || it->back() <= time)
            it = m_times.erase(it);
        else
            ++it;
}

} // namespace gnutella
