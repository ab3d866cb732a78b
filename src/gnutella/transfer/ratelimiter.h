// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <deque>
#include <functional>
#include <vector>

namespace gnutella {

// A token bucket shared by several transfers, so that together they stay within one rate. The
// bucket holds at most a quarter second's worth, so a pause is not made up for with a burst.
// Each grant is an equal share of the bucket among the transfers that take part (or less, at
// the end of a file), given only once the bucket holds it, so bytes go out in writes of a
// useful size. A transfer sent away waits in line, and the next share goes to the first in
// line: whoever happens to ask first cannot take every share.
class RateLimiter final {
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back
    static constexpr qint64 SmallestBucket = 1024;
    static constexpr int SoonestRetryMs = 5;

    explicit RateLimiter(Clock clock = {});

    // Bytes a second; 0 lets everything through.
    void setRate(qint64 bytesPerSecond);
    qint64 rate() const { return m_rate; }
    // The transfers taking part, which share the bucket. One that joined asks again after it
    // was sent away (retryMs tells when), until it leaves.
    void join(const void* who);
    void leave(const void* who);
    int users() const { return int(m_users.size()); }

    // How many of wanted bytes who may send now (0: none yet); they are taken from the bucket.
    qint64 grant(const void* who, qint64 wanted);
    // Milliseconds until a transfer that got nothing is worth asking again.
    int retryMs() const;

private:
    void refill();
    qint64 capacity() const;
    qint64 share() const;

    Clock m_clock;
    qint64 m_rate = 0;
    double m_tokens = 0;
    qint64 m_last = 0;
    std::vector<const void*> m_users;
    std::deque<const void*> m_line; // sent away, in the order they first asked
};

} // namespace gnutella
