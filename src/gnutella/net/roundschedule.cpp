// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/roundschedule.h"

#include <algorithm>

namespace gnutella {

void RoundSchedule::setRetryWaits(const QList<qint64>& waitsMs)
{
    m_retryMs = waitsMs.isEmpty() ? DefaultRetryMs() : waitsMs;
}

void RoundSchedule::ended(Outcome outcome, qint64 nowMs)
{
    m_last = outcome;
    if (outcome == Outcome::Answered) {
        m_misses = 0;
        m_nextAt = m_startedAt + RestMs;
        return;
    }
    const qsizetype step = std::min<qsizetype>(m_misses++, m_retryMs.size() - 1);
    m_nextAt = nowMs + m_retryMs.at(step);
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
    m_nextAt = std::min(m_nextAt, std::max(nowMs, m_startedAt + ShortestGapMs));
}

} // namespace gnutella
