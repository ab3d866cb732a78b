// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/hostconnections.h"

#include "gnutella/transfer/downloadmanager.h"
#include "gnutella/transfer/sourcepolicy.h"

#include <algorithm>

namespace gnutella {

// Skips a download that has no slot, that is not Pending or Receiving, that has nothing missing,
// or that is under its final check. Within a download, it takes the first source that is on this
// host, not banned, and whose turn it is.
bool HostConnections::take(DownloadManager& manager, const TransferSource& host, QTcpSocket* socket)
{
    for (auto& [id, d] : manager.m_downloads) {
        Transfer& t = d->transfer;
        if (!d->hasSlot || (t.state != Transfer::Pending && t.state != Transfer::Receiving) ||
            !d->ledger.anyMissing() || manager.m_finalCheck.checking(id))
            continue;
        for (int s = 0; s < int(t.sources.size()); ++s) {
            TransferSource& source = t.sources[size_t(s)];
            if (source.banned || !SameHost(source, host) || !SourcePolicy::takesTurn(t, s))
                continue;
            const auto worker = std::find_if(d->workers.begin(), d->workers.end(),
                                             [s](const auto& w) { return w->source() == s; });
            // A download fetching from as many sources as it may takes no further connection.
            if (worker == d->workers.end() &&
                int(d->workers.size()) >= (t.checkFailed ? 1 : SourcePolicy::SourcesPerDownload))
                break;
            // A worker on this source that is already served keeps its own connection. One waiting
            // in the host's queue is stopped, leaves the limit and is dropped, so the new socket
            // replaces it.
            if (worker != d->workers.end()) {
                if (!(*worker)->queued())
                    continue;
                (*worker)->stop();
                manager.m_limit.leave(worker->get());
                d->workers.erase(worker);
            }
            // The host has reached us, so no push to this source is counted as outstanding any
            // more.
            source.pushedAtMs = 0;
            // When the partial file cannot be opened, this download is passed over and the next
            // one is tried.
            if (!manager.openPartial(*d))
                break;
            manager.startWorker(*d, s, socket);
            return true;
        }
    }
    return false;
}

// For a push source, any worker on that host counts, and so does a push already sent to it. For
// any other source, only a worker that is not served yet counts.
bool HostConnections::waitedFor(const DownloadManager& manager, const TransferSource& source)
{
    for (const auto& [id, d] : manager.m_downloads) {
        const auto& sources = d->transfer.sources;
        for (const auto& worker : d->workers)
            if ((source.push || !worker->serving()) && SameHost(sources[size_t(worker->source())], source))
                return true;
        if (source.push && std::any_of(sources.begin(), sources.end(), [&](const TransferSource& s) {
                return s.pushedAtMs != 0 && SameHost(s, source);
            }))
            return true;
    }
    return false;
}

} // namespace gnutella
