// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/sourceanswer.h"

#include <algorithm>

namespace gnutella {

namespace {
constexpr int kLongestQueuePoll = 600; // seconds
// The bounds of the wait a busy source asks for (Retry-After), in seconds.
constexpr qint64 kShortestBusyWait = 10;
constexpr qint64 kLongestBusyWait = 600;
} // namespace

bool SourceAnswer::namesAnotherFile(const QByteArray& urn) const
{
    if (urn.isEmpty())
        return false;
    for (const QByteArray& name :
         {QByteArrayLiteral("X-Gnutella-Content-URN"), QByteArrayLiteral("X-Content-URN")})
        for (const QByteArray& named : ParseSha1Urns(m_head.header(name)))
            if (named.compare(urn, Qt::CaseInsensitive) != 0)
                return true;
    return false;
}

bool SourceAnswer::keptOpen() const
{
    return m_head.header("Connection").toLower() != "close" && !m_head.startLine.startsWith("HTTP/1.0");
}

std::optional<QueuePlace> SourceAnswer::queuePlace(bool closing) const
{
    const QueuePlace place = ParseQueue(m_head.header("X-Queue"));
    if (!closing && keptOpen() && !m_head.header("X-Queue").isEmpty() &&
        place.pollMinSeconds <= kLongestQueuePoll)
        return place;
    return std::nullopt;
}

qint64 SourceAnswer::busyWaitMs() const
{
    return std::clamp<qint64>(m_head.header("Retry-After").toLongLong(), kShortestBusyWait,
                              kLongestBusyWait) *
           1000;
}

bool SourceAnswer::fitsRun(int64_t first, int64_t last, int64_t size) const
{
    if (m_head.status() == 206) {
        const auto range = ParseContentRange(m_head.header("Content-Range"));
        return range && range->range.first == first && range->range.last == last && range->total == size;
    }
    return first == 0 && m_head.header("Content-Length").toLongLong() == size;
}

bool SourceAnswer::closesAfter(int64_t last, int64_t size) const
{
    return !keptOpen() || (m_head.status() == 200 && last + 1 < size);
}

} // namespace gnutella
