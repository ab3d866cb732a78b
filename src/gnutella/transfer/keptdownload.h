// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/chunkledger.h"
#include "gnutella/transfer/diskcalls.h"
#include "gnutella/transfer/partialfile.h"
#include "gnutella/transfer/sourceworker.h"
#include "gnutella/transfer/transfer.h"
#include "gnutella/transfer/transferfigures.h"
#include "gnutella/transfer/treecheck.h"

#include <QElapsedTimer>
#include <memory>
#include <tuple>
#include <vector>

namespace gnutella {

// A download the manager keeps, whether it runs, waits, is paused or failed, with its parts.
struct KeptDownload {
    explicit KeptDownload(const DiskCalls& disk) : partial(disk) { rateClock.start(); }

    // Its figures as the client reads them.
    TransferFigures figures() const;
    // Where it waits in a source's queue, as figures() tells it: the first place among its
    // queued sources.
    std::tuple<int, QString, qint64> queueSpot() const;
    // Whether it waits for a free slot or a source rather than fetching; checking: its final
    // check is under way.
    bool waiting(bool checking) const;
    // Takes the rate over the last second once one has passed; true when it did.
    bool measureRate();

    Transfer transfer;
    ChunkLedger ledger{transfer};
    PartialFile partial;
    TreeCheck tree;
    std::vector<std::unique_ptr<SourceWorker>> workers;
    QElapsedTimer rateClock;
    int64_t rateBytes = 0;
    int32_t rate = 0;
    bool hasSlot = false;      // among the downloads allowed to run at once
    bool queued = false;       // as last reported
    std::tuple<int, QString, qint64> shownSpot; // as last reported
    int64_t savedReceived = 0; // as the state file last said
};

} // namespace gnutella
