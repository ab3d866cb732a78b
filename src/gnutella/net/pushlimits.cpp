// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/pushlimits.h"

#include <algorithm>

namespace gnutella {

namespace {
// Addresses remembered before those connected to long enough ago are let go.
constexpr qsizetype kSweepAbove = 1024;
} // namespace

void PushLimits::roll(qint64 now)
{
    // A clock set back starts a window too, rather than holding the old one until it catches up.
    if (m_window != 0 && now >= m_windowStart && now - m_windowStart < WindowMilliseconds)
        return;
    m_windowStart = now;
    ++m_window;
    m_answered = 0;
    m_answeredBy.clear();
    m_servedBy.clear();
}

std::optional<PushLimits::Push> PushLimits::take(uint32_t requester, qint64 now)
{
    roll(now);
    if (m_connecting >= MostConnecting || m_open.value(requester) >= MostOpenPerRequester)
        return std::nullopt;
    if (const auto last = m_lastTo.constFind(requester);
        last != m_lastTo.constEnd() && now >= *last && now - *last < RepeatMilliseconds)
        return std::nullopt;
    if (m_answered >= MostPerWindow || m_answeredBy.value(requester) >= MostPerRequester)
        return std::nullopt;
    if (m_lastTo.size() > kSweepAbove)
        m_lastTo.removeIf([now](const std::pair<const uint32_t&, qint64&>& last) {
            return now - last.second >= RepeatMilliseconds;
        });
    m_lastTo.insert(requester, now);
    ++m_answered;
    ++m_answeredBy[requester];
    ++m_connecting;
    ++m_open[requester];
    return Push{requester, m_window};
}

void PushLimits::connected(const Push&)
{
    --m_connecting;
}

void PushLimits::failed(const Push& push)
{
    --m_connecting;
    release(push.requester);
}

void PushLimits::closed(const Push& push)
{
    release(push.requester);
}

void PushLimits::release(uint32_t requester)
{
    const auto open = m_open.find(requester);
    if (open != m_open.end() && --*open <= 0)
        m_open.erase(open);
}

void PushLimits::served(const Push& push, qint64 now)
{
    roll(now);
    int& served = m_servedBy[push.requester];
    if (served >= MostServedPerRequester)
        return;
    ++served;
    m_lastTo.remove(push.requester);
    if (push.window != m_window)
        return;
    m_answered = std::max(m_answered - 1, 0);
    if (const auto by = m_answeredBy.find(push.requester); by != m_answeredBy.end() && *by > 0)
        --*by;
}

} // namespace gnutella
