// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/timewindow.h"

namespace gnutella {

bool TimeWindow::take(qint64 now, int most)
{
    while (!m_times.empty() && m_times.front() <= now - m_windowMs)
        m_times.pop_front();
    if (int(m_times.size()) >= most)
        return false;
    m_times.push_back(now);
    return true;
}

} // namespace gnutella
