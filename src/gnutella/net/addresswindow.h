#pragma once

#include <QHash>
#include <deque>

namespace gnutella {

// How often each address did one thing over the last while: a limit that a stranger cannot
// get round by coming back again and again.
class AddressWindow final {
public:
    AddressWindow(int most, qint64 windowMilliseconds) : m_most(most), m_windowMs(windowMilliseconds) {}

    // Counts one more from ip at time now (milliseconds) unless ip reached the most within the
    // window already; says whether it was counted.
    bool take(uint32_t ip, qint64 now);

private:
    void forgetBefore(qint64 time);

    int m_most;
    qint64 m_windowMs;
    QHash<uint32_t, std::deque<qint64>> m_times; // oldest first
};

} // namespace gnutella
