// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/wishscheduler.h"

#include <QRandomGenerator>
#include <algorithm>
#include <limits>

WishScheduler::WishScheduler(qint64 intervalMilliseconds, Random random)
    : m_interval(std::max<qint64>(intervalMilliseconds, GapsPerInterval)), m_random(std::move(random))
{
    // With no generator given, Qt's global generator supplies the number in [0, bound).
    if (!m_random)
        m_random = [](qint64 bound) { return qint64(QRandomGenerator::global()->bounded(quint64(bound))); };
}

qint64 WishScheduler::jitter() const
{
    // The bound is at least 1, so a zero bound never reaches the generator. The clamp keeps any
    // given sequence inside the bound. For an hour, the gap is 300000 ms and the jitter lies in
    // [0, 149999].
    const qint64 bound = std::max<qint64>(gapMilliseconds() / 2, 1);
    return std::clamp<qint64>(m_random(bound), 0, bound - 1);
}

int WishScheduler::due(const std::vector<Wish>& wishes, const QDateTime& now) const
{
    int chosen = -1;
    for (int i = 0; i < int(wishes.size()); ++i) {
        const Wish& wish = wishes[size_t(i)];
        if (wish.state != Wish::State::Active)
            continue;
        if (wish.lastRun.isValid() && wish.lastRun.msecsTo(now) < m_interval)
            continue;
        // The first eligible wish is taken, then replaced by one that never ran (when the current
        // pick did run) or by one that ran earlier. On a tie the lower index stays.
        if (chosen < 0)
            chosen = i;
        else {
            const QDateTime& best = wishes[size_t(chosen)].lastRun;
            if (best.isValid() && (!wish.lastRun.isValid() || wish.lastRun < best))
                chosen = i;
        }
    }
    return chosen;
}

qint64 WishScheduler::wait(const std::vector<Wish>& wishes, const QDateTime& now, const QDateTime& lastSend) const
{
    qint64 untilDue = std::numeric_limits<qint64>::max();
    for (const Wish& wish : wishes) {
        if (wish.state != Wish::State::Active)
            continue;
        // A wish that never ran is due at once. An overdue wish gives a negative remainder, which
        // is raised to 0.
        const qint64 left = wish.lastRun.isValid() ? m_interval - wish.lastRun.msecsTo(now) : 0;
        untilDue = std::min(untilDue, std::max<qint64>(left, 0));
    }
    if (untilDue == std::numeric_limits<qint64>::max())
        untilDue = m_interval; // nothing active: look again in an interval
    // Example: the gap is 300000 ms and the last send was 100000 ms ago, so 200000 ms remain. The
    // wait is the larger of that and untilDue, plus the jitter.
    const qint64 untilGap = lastSend.isValid() ? std::max<qint64>(gapMilliseconds() - lastSend.msecsTo(now), 0) : 0;
    return std::max(untilDue, untilGap) + jitter();
}
