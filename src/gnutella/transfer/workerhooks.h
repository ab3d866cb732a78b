// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/sourceworker.h"

#include <memory>

namespace gnutella {

class DownloadManager;

// What a source worker of a download calls back, wired to the manager's parts: the download's
// chunk ledger and partial file, the shared bandwidth limit, its checks and its other sources.
// The hooks find their download by its id, so a download removed meanwhile is simply not found.
class WorkerHooks final {
public:
    // The hooks of a worker of source of download id; holder points at the worker once made.
    static SourceWorker::Callbacks make(DownloadManager& manager, int32_t id, int source,
                                        std::shared_ptr<SourceWorker*> holder);
};

} // namespace gnutella
