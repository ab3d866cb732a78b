// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/sourceworker.h"
#include "gnutella/transfer/transfer.h"

#include <vector>

namespace gnutella {

// What becomes of a download's source after a worker of it ended, or after a push to it: when
// it may be tried again, whether it is pushed from now on, and when it is dropped for good.
class SourcePolicy final {
public:
    // Sources a download fetches from at once.
    static constexpr int SourcesPerDownload = 4;
    // Failures in a row after which a source is dropped.
    static constexpr int MostFailures = 5;
    // How long the connection a push asks for may take to come.
    static constexpr qint64 PushWaitMs = 30000;
    // How soon a push that could not go out is tried again. It costs nothing where it cannot go
    // (no ultrapeer yet, as just after the start), and a host whose downloads were kept from
    // the last run should not wait long once one is there.
    static constexpr qint64 PushNotSentRetryMs = 2000;

    // A worker of the source ended with outcome; retryMs is when the source asked to be tried again.
    static void workerEnded(TransferSource& source, SourceWorker::Outcome outcome, qint64 retryMs);
    // A push went out to the source: false while its connection may still come; once it may
    // not, the source counts a failure and waits before it is pushed again.
    static bool pushUnanswered(TransferSource& source);
    // The push could not go out now (no route to the source yet): tried again later.
    static void pushNotSent(TransferSource& source);
    // Whether source s may fetch for the download now. After a failed check one source at a time
    // fetches the whole file, so that a wrong one is told: the first to fetch then is that
    // source until it is banned, however it came to fetch.
    static bool takesTurn(Transfer& transfer, int s);
    // Of a download that may fetch, with `workers` sources at work: the sources to start now,
    // directly or by a push, in order. Pushes that went unanswered are given up on the way.
    static std::vector<int> toStart(Transfer& transfer, int workers);
};

} // namespace gnutella
