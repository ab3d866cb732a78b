// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <deque>

namespace gnutella {

// How often one thing happened over the last while: a limit that bursts cannot get round.
class TimeWindow final {
public:
    explicit TimeWindow(qint64 windowMilliseconds) : m_windowMs(windowMilliseconds) {}

    // Counts one more at time now (milliseconds) unless most were counted within the window
    // already; says whether it was counted.
    bool take(qint64 now, int most);
    // Whether nothing counted is left within the window at time now.
    bool over(qint64 now) const { return m_times.empty() || m_times.back() <= now - m_windowMs; }

private:
    qint64 m_windowMs;
    std::deque<qint64> m_times; // oldest first
};

} // namespace gnutella
