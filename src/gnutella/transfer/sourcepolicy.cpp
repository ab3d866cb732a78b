// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/sourcepolicy.h"

#include "gnutella/net/clock.h"

#include <algorithm>

namespace gnutella {

namespace {

void failed(TransferSource& source, qint64 retryMs)
{
    source.retryAfterMs = now() + retryMs;
    if (++source.failures >= SourcePolicy::MostFailures)
        source.banned = true;
}

} // namespace

void SourcePolicy::workerEnded(TransferSource& source, SourceWorker::Outcome outcome, qint64 retryMs)
{
    switch (outcome) {
    case SourceWorker::Outcome::Done:
        source.failures = 0;
        break;
    case SourceWorker::Outcome::Busy:
        source.retryAfterMs = now() + retryMs;
        break;
    case SourceWorker::Outcome::Gone:
    case SourceWorker::Outcome::BadData:
    case SourceWorker::Outcome::WrongFile:
        source.banned = true;
        break;
    case SourceWorker::Outcome::UnknownUrn:
        source.byName = true;
        break;
    case SourceWorker::Outcome::PlainAgain:
        break; // no fault of the source's: dialled again at once
    case SourceWorker::Outcome::Unreachable:
        // A host known by its servent GUID may still be pushed.
        if (source.serventGuid.size() == 16 && !source.push) {
            source.push = true;
            break;
        }
        [[fallthrough]];
    case SourceWorker::Outcome::Failed:
        failed(source, retryMs);
        break;
    }
}

bool SourcePolicy::pushUnanswered(TransferSource& source)
{
    if (now() - source.pushedAtMs < PushWaitMs)
        return false;
    // No connection came: the push did not reach the host, or it could not reach us.
    source.pushedAtMs = 0;
    failed(source, 60000);
    return true;
}

void SourcePolicy::pushNotSent(TransferSource& source)
{
    source.retryAfterMs = now() + PushNotSentRetryMs;
}

bool SourcePolicy::takesTurn(Transfer& t, int s)
{
    if (!t.checkFailed)
        return true;
    if (t.exclusiveSource >= 0 && t.exclusiveSource != s)
        return false;
    t.exclusiveSource = s;
    return true;
}

std::vector<int> SourcePolicy::toStart(Transfer& t, int workers)
{
    // After a failed check one source at a time fetches the whole file; when that source is
    // banned (gone, or a chunk of it proved wrong), the next one takes over.
    if (t.exclusiveSource >= 0 && t.sources[size_t(t.exclusiveSource)].banned)
        t.exclusiveSource = -1;
    const int most = t.checkFailed ? 1 : SourcesPerDownload;
    // Sources asked to connect to us count as busy.
    int engaged = workers + int(std::count_if(t.sources.begin(), t.sources.end(),
                                              [](const TransferSource& s) { return s.pushedAtMs != 0; }));
    std::vector<int> chosen;
    for (int s = 0; s < int(t.sources.size()); ++s) {
        TransferSource& source = t.sources[size_t(s)];
        if (source.pushedAtMs != 0) {
            pushUnanswered(source);
            continue;
        }
        if (engaged >= most || source.busy || source.banned || source.retryAfterMs > now())
            continue;
        if (!takesTurn(t, s))
            continue;
        ++engaged;
        chosen.push_back(s);
    }
    return chosen;
}

} // namespace gnutella
