// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QtGlobal>

namespace gnutella {

// When the next bootstrap round may start. A round that some cache answered is followed by the
// caches' usual rest; one that reached nobody (names that did not resolve, no route) or that no
// cache answered is tried again soon, then less and less often, since that is most often a
// network still coming up. When the system says the network came up, the next such round may
// start at once. Times are milliseconds of one clock.
class RoundSchedule final {
public:
    enum class Outcome { Answered, Silent, NoNetwork };

    static constexpr qint64 RestMs = 5 * 60 * 1000;
    // The shortest time between the starts of two rounds that the network coming up brings on.
    static constexpr qint64 ShortestGapMs = 5 * 1000;
    // The waits after rounds that no cache answered, the last one repeated.
    static QList<qint64> DefaultRetryMs() { return {5 * 1000, 15 * 1000, 30 * 1000, 60 * 1000, RestMs}; }

    // Empty waits keep the default ones.
    void setRetryWaits(const QList<qint64>& waitsMs);

    // Whether a round may start now.
    bool due(qint64 nowMs) const { return nowMs >= m_nextAt; }
    qint64 nextAt() const { return m_nextAt; }
    // The outcome of the last round ended (NoNetwork before the first).
    Outcome last() const { return m_last; }

    void started(qint64 nowMs) { m_startedAt = nowMs; }
    void ended(Outcome outcome, qint64 nowMs);
    // A cache answered after its round had ended: it is owed the usual rest all the same.
    void answeredLate();
    // The network came up: a round that could not reach anyone is not waited for, beyond the
    // shortest wait after the last round's start.
    void networkCameUp(qint64 nowMs);

private:
    qint64 m_nextAt = 0;
    qint64 m_startedAt = 0;
    int m_misses = 0; // rounds in a row that no cache answered
    QList<qint64> m_retryMs = DefaultRetryMs();
    Outcome m_last = Outcome::NoNetwork;
};

} // namespace gnutella
