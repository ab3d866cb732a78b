#include "gnutella/transfer/sourcepolicy.h"

#include "gnutella/net/clock.h"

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
        source.banned = true;
        break;
    case SourceWorker::Outcome::UnknownUrn:
        source.byName = true;
        break;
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
    source.retryAfterMs = now() + 30000;
}

} // namespace gnutella
