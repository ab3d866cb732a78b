// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/workerhooks.h"

#include "gnutella/transfer/downloadmanager.h"
#include "gnutella/transfer/hostconnections.h"

#include <QTimer>

namespace gnutella {

namespace {
// How long a worker waits for the hasher to catch up before it reads on.
constexpr int kHasherWaitMs = 5;
} // namespace

SourceWorker::Callbacks WorkerHooks::make(DownloadManager& manager, int32_t id, int source,
                                          std::shared_ptr<SourceWorker*> holder)
{
    DownloadManager* m = &manager;
    const auto kept = [m, id]() -> KeptDownload* {
        const auto found = m->m_downloads.find(id);
        return found == m->m_downloads.end() ? nullptr : found->second.get();
    };
    SourceWorker::Callbacks callbacks;
    callbacks.dial = m->dial;
    callbacks.nextRun = [kept, source](int most) -> std::pair<int, int> {
        KeptDownload* d = kept();
        // A source banned meanwhile (its bytes proved wrong) is asked for nothing more.
        if (!d || d->transfer.sources[size_t(source)].banned)
            return {-1, 0};
        return d->ledger.claimRun(most, int(d->workers.size()));
    };
    callbacks.alreadyHeld = [kept](int chunk) -> int64_t {
        KeptDownload* d = kept();
        return d ? d->ledger.resumeAt(chunk) : 0;
    };
    // Bytes wait while the hasher is far behind them, as they wait for the bandwidth limit.
    callbacks.allowance = [m, holder](qint64 wanted) {
        return m->m_finalCheck.behind() ? 0 : m->m_limit.grant(*holder, wanted);
    };
    callbacks.heldBackMs = [m] { return m->m_finalCheck.behind() ? kHasherWaitMs : m->m_limit.retryMs(); };
    callbacks.write = [m, kept, source](int64_t offset, const QByteArray& bytes) {
        KeptDownload* d = kept();
        if (!d || !d->partial.write(offset, bytes.constData(), bytes.size()))
            return false;
        m->m_finalCheck.wrote(d->transfer, offset, bytes, d->tree.wanted(d->transfer));
        const qint64 length = bytes.size();
        d->rateBytes += length;
        if (d->transfer.state == Transfer::Pending)
            d->transfer.state = Transfer::Receiving;
        d->ledger.wrote(source, offset, length);
        return true;
    };
    callbacks.chunkEnded = [m, kept](int chunk, bool whole) {
        if (KeptDownload* d = kept())
            m->chunkEnded(*d, chunk, whole);
    };
    callbacks.treeOffered = [kept, source](const QByteArray& path) {
        if (KeptDownload* d = kept())
            d->transfer.sources[size_t(source)].thexUri = path;
    };
    callbacks.treeToFetch = [m, kept, source]() -> QByteArray {
        KeptDownload* d = kept();
        if (!d || m->m_finalCheck.checking(d->transfer.id))
            return {};
        return d->tree.toFetch(d->transfer, d->transfer.sources[size_t(source)]);
    };
    callbacks.treeArrived = [m, kept, source](const QByteArray& thex) {
        KeptDownload* d = kept();
        if (!d)
            return;
        d->tree.arrived(d->transfer.sources[size_t(source)]);
        m->takeTree(*d, thex);
    };
    callbacks.alternates = [m, kept](const QList<HostAddress>& hosts) {
        KeptDownload* d = kept();
        // Another host is asked for the file by its urn: without one, its index there is unknown.
        if (!d || d->transfer.urn.isEmpty())
            return;
        std::vector<TransferSource> found;
        for (const HostAddress& host : hosts)
            found.push_back({host, 0, d->transfer.name});
        m->addSources(d->transfer.urn, found);
    };
    callbacks.handOver = [m, kept, source](QTcpSocket* socket) {
        const KeptDownload* d = kept();
        return d && HostConnections::take(*m, TransferSource(d->transfer.sources[size_t(source)]), socket);
    };
    callbacks.finished = [m, kept, holder](SourceWorker::Outcome outcome, qint64 retryMs) {
        // Reported from inside the worker: it is let go after this call.
        QTimer::singleShot(0, m, [m, kept, holder, outcome, retryMs] {
            if (KeptDownload* d = kept())
                m->workerFinished(*d, *holder, outcome, retryMs);
        });
    };
    return callbacks;
}

} // namespace gnutella
