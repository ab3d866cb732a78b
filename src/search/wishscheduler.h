// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/wish.h"

#include <QDateTime>
#include <functional>
#include <vector>

// When the wishlist sends which wish again, politely: each wish at most once an interval, the
// whole list at most one query a gap (a twelfth of the interval: five minutes for an hour), and
// each wait stretched by a random part of up to half a gap, so that sends spread out and never
// come in bursts or on the minute.
class WishScheduler final {
public:
    static constexpr qint64 DefaultIntervalSeconds = 3600;
    static constexpr int GapsPerInterval = 12;

    // random gives a number in [0, bound); the tests give it a fixed sequence.
    using Random = std::function<qint64(qint64 bound)>;
    explicit WishScheduler(qint64 intervalMilliseconds, Random random = {});

    qint64 intervalMilliseconds() const { return m_interval; }
    qint64 gapMilliseconds() const { return m_interval / GapsPerInterval; }

    // The active wish due at now, the one waiting longest (never sent first), or -1.
    int due(const std::vector<Wish>& wishes, const QDateTime& now) const;
    // How long to wait before looking again, after a send at now (or none when lastSend is
    // invalid): at least a gap after the last send, and no sooner than the next wish is due.
    qint64 wait(const std::vector<Wish>& wishes, const QDateTime& now, const QDateTime& lastSend) const;

private:
    qint64 jitter() const;

    qint64 m_interval;
    Random m_random;
};
