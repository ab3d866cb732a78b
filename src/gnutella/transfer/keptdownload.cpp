// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/keptdownload.h"

#include <algorithm>
#include <climits>

namespace gnutella {

TransferFigures KeptDownload::figures() const
{
    const Transfer& t = transfer;
    TransferFigures f;
    f.id = t.id;
    f.state = t.state;
    f.received = t.received();
    f.size = t.size;
    // Banned sources are left out of the hosts known.
    f.hostsKnown = int(
        std::count_if(t.sources.begin(), t.sources.end(), [](const TransferSource& s) { return !s.banned; }));
    f.hostsActive = int(workers.size());
    f.rate = rate;
    // Bytes left divided by bytes per second, capped at INT32_MAX; 10,000,000 bytes left at
    // 100,000 B/s gives 100. It is 0 until a rate is measured.
    f.secondsLeft = rate > 0 ? int32_t(std::min<int64_t>((t.size - f.received) / rate, INT32_MAX)) : 0;
    f.queued = queued;
    if (queued)
        std::tie(f.queuePosition, f.queueHost, f.nextTryAt) = queueSpot();
    f.finalName = t.finalName;
    f.partialPath = t.partialPath;
    return f;
}

// Picks the queued worker with the lowest position it was given; among equal ranks, the first in
// workers stays. With none queued it returns 0, an empty host and 0.
std::tuple<int, QString, qint64> KeptDownload::queueSpot() const
{
    const SourceWorker* first = nullptr;
    for (const auto& w : workers) {
        // A place the source named comes before one it did not.
        const auto rank = [](const SourceWorker* s) {
            return s->queuePosition() > 0 ? s->queuePosition() : INT_MAX;
        };
        if (w->queued() && (!first || rank(w.get()) < rank(first)))
            first = w.get();
    }
    if (!first)
        return {};
    return {first->queuePosition(), transfer.sources[size_t(first->source())].address.text(),
            first->nextTryAt()};
}

// No slot counts as waiting. A final check, nothing missing, or an outstanding push does not.
// Otherwise it is waiting only when every worker is queued, which also holds when there are no
// workers.
bool KeptDownload::waiting(bool checking) const
{
    const Transfer& t = transfer;
    if (t.state != Transfer::Pending && t.state != Transfer::Receiving)
        return false;
    if (!hasSlot)
        return true;
    if (checking || !ledger.anyMissing())
        return false;
    // A source asked to connect to us may still come.
    if (std::any_of(t.sources.begin(), t.sources.end(),
                    [](const TransferSource& s) { return s.pushedAtMs != 0; }))
        return false;
    return std::all_of(workers.begin(), workers.end(), [](const auto& w) { return w->queued(); });
}

// Measures at most once a second: bytes times 1000 over the milliseconds that passed, so 250,000
// bytes in 1250 ms gives 200,000 B/s. The max with 1 keeps the divisor above zero, and restart()
// both reads the time and starts the next interval.
bool KeptDownload::measureRate()
{
    if (rateClock.elapsed() < 1000)
        return false;
    rate = int32_t(rateBytes * 1000 / std::max<qint64>(rateClock.restart(), 1));
    rateBytes = 0;
    return true;
}

} // namespace gnutella
