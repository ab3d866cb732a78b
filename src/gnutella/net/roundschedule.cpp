// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/roundschedule.h"

#include <algorithm>
#include <iterator>

namespace gnutella {

namespace {
// The waits after rounds that no cache answered, the last one repeated.
constexpr qint64 kRetryMs[] = {5 * 1000, 15 * 1000, 30 * 1000, 60 * 1000, RoundSchedule::RestMs};
} // namespace

void RoundSchedule::ended(Outcome outcome, qint64 nowMs)
{
    m_last = outcome;
    if (outcome == Outcome::Answered) {
        m_misses = 0;
        m_nextAt = m_startedAt + RestMs;
        return;
    }
    const int step = std::min<int>(m_misses++, int(std::size(kRetryMs)) - 1);
    m_nextAt = nowMs + kRetryMs[step];
}

void RoundSchedule::answeredLate()
{
    m_last = Outcome::Answered;
    m_misses = 0;
    m_nextAt = std::max(m_nextAt, m_startedAt + RestMs);
}

void RoundSchedule::networkCameUp(qint64 nowMs)
{
    if (m_last == Outcome::Answered)
        return;
    m_misses = 0;
    // A link that goes up and down does not make a round of each change.
    m_nextAt = std::min(m_nextAt, std::max(nowMs, m_startedAt + kRetryMs[0]));
}

} // namespace gnutella
