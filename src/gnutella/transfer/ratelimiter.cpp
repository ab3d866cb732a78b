// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/ratelimiter.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <memory>

namespace gnutella {

RateLimiter::RateLimiter(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        m_clock = [started] { return started->elapsed(); };
    }
    m_last = m_clock();
}

void RateLimiter::setRate(qint64 bytesPerSecond)
{
    refill();
    m_rate = std::max<qint64>(bytesPerSecond, 0);
    m_tokens = std::min(m_tokens, double(capacity()));
}

void RateLimiter::join(const void* who)
{
    if (std::find(m_users.begin(), m_users.end(), who) == m_users.end())
        m_users.push_back(who);
}

void RateLimiter::leave(const void* who)
{
    std::erase(m_users, who);
    std::erase(m_line, who);
}

qint64 RateLimiter::capacity() const
{
    return std::max(m_rate / 4, SmallestBucket);
}

qint64 RateLimiter::share() const
{
    return std::max<qint64>(capacity() / std::max<qint64>(qint64(m_users.size()), 1), 1);
}

void RateLimiter::refill()
{
    const qint64 now = m_clock();
    const qint64 passed = std::max<qint64>(now - m_last, 0);
    m_last = now;
    m_tokens = std::min(double(capacity()), m_tokens + double(passed) * double(m_rate) / 1000.0);
}

qint64 RateLimiter::grant(const void* who, qint64 wanted)
{
    if (m_rate <= 0)
        return wanted;
    refill();
    // Whole shares only: a transfer let through with the few bytes that trickled in since the
    // last grant would write them at once and ask again, in many tiny writes.
    const qint64 granted = std::min(wanted, share());
    const bool first = m_line.empty() || m_line.front() == who;
    if (granted <= 0 || m_tokens < double(granted) || !first) {
        // Only those taking part wait in line: they come back, or leave it as they go.
        if (granted > 0 && std::find(m_line.begin(), m_line.end(), who) == m_line.end() &&
            std::find(m_users.begin(), m_users.end(), who) != m_users.end())
            m_line.push_back(who);
        return 0;
    }
    if (!m_line.empty())
        m_line.pop_front();
    m_tokens -= double(granted);
    return granted;
}

int RateLimiter::retryMs() const
{
    if (m_rate <= 0)
        return 0;
    // Until the bucket holds a share again (it may already be refilling past it).
    const double missing = std::max(0.0, double(share()) - m_tokens);
    const double ms = std::ceil(missing * 1000.0 / double(m_rate));
    return std::clamp(int(ms), SoonestRetryMs, 1000);
}

} // namespace gnutella
