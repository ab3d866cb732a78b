// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/downloadmanager.h"

#include "gnutella/net/clock.h"
#include "gnutella/transfer/hostconnections.h"
#include "gnutella/transfer/safename.h"
#include "gnutella/transfer/sourcepolicy.h"
#include "gnutella/transfer/workerhooks.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <cerrno>

namespace gnutella {

namespace {
constexpr int kScheduleMs = 250;
} // namespace

DownloadManager::DownloadManager(QObject* parent)
    : QObject(parent), m_finalCheck(disk, this), m_scheduler(this)
{
    connect(&m_finalCheck, &FinalCheck::checked, this, &DownloadManager::checked);
    connect(&m_finalCheck, &FinalCheck::chunkRooted, this, &DownloadManager::chunkRooted);
    connect(&m_finalCheck, &FinalCheck::caughtUp, this, [this] {
        for (auto& [id, d] : m_downloads)
            for (auto& worker : d->workers)
                worker->readOn();
    });
    m_scheduler.setInterval(kScheduleMs);
    connect(&m_scheduler, &QTimer::timeout, this, [this] {
        schedule();
        if (m_state.dirty())
            saveState();
    });
    m_scheduler.start();
}

DownloadManager::~DownloadManager()
{
    for (auto& [id, d] : m_downloads)
        for (auto& worker : d->workers)
            worker->stop();
    saveState();
}

void DownloadManager::setFolders(const QString& partials, const QString& downloads)
{
    m_downloadsFolder = downloads;
    if (partials == m_partials)
        return;
    m_partials = partials;
    QDir().mkpath(m_partials);
    loadState();
}

void DownloadManager::setLimits(int maxDownloads, double maxKilobytesPerSecond)
{
    m_maxDownloads = std::max(1, maxDownloads);
    m_limit.setRate(maxKilobytesPerSecond > 0 ? qint64(maxKilobytesPerSecond * 1024.0) : 0);
}

void DownloadManager::add(const Transfer& transfer)
{
    auto kept = std::make_unique<KeptDownload>(disk);
    kept->transfer = transfer;
    Transfer& t = kept->transfer;
    // No size a hit could not have stated: the partial file is made as large as the size.
    if (t.size < 0 || t.size > Transfer::MaxSize || (t.size == 0 && !t.urn.isEmpty()))
        t.state = Transfer::Failed;
    else
        t.clearChunks();
    t.partialPath = m_partials + QStringLiteral("/%1 - %2").arg(t.id).arg(SafeFileName(t.name));
    KeptDownload& added = *kept;
    m_downloads[t.id] = std::move(kept);
    // Its sources are asked before it is first reported, so it is reported waiting only when it
    // is. The others wait for the next round: a burst of new downloads costs each of them one.
    runIfSlot(added);
    added.queued = added.waiting(m_finalCheck.checking(added.transfer.id));
    report(added);
    // Written with the next round of the scheduler, so a burst of new downloads costs one write.
    m_state.changed();
}

void DownloadManager::addSources(const QByteArray& urn, const std::vector<TransferSource>& sources,
                                 int64_t size)
{
    for (auto& [id, d] : m_downloads) {
        Transfer& t = d->transfer;
        if (t.urn.isEmpty() || t.urn.compare(urn, Qt::CaseInsensitive) != 0)
            continue;
        if (t.size == 0) {
            // Known by its SHA-1 alone: the first host that states a size gives it.
            if (size <= 0 || size > Transfer::MaxSize)
                continue;
            t.size = size;
            d->ledger.clear();
            m_state.changed();
        }
        for (const TransferSource& source : sources)
            t.addSource(source);
        // A download that had run out of sources goes on with the new ones.
        if (t.state == Transfer::Failed && std::any_of(t.sources.begin(), t.sources.end(),
                                                       [](const TransferSource& s) { return !s.banned; }))
            t.state = Transfer::Pending;
        report(*d);
    }
}

void DownloadManager::stopWorkers(KeptDownload& d)
{
    for (auto& worker : d.workers) {
        worker->stop();
        m_limit.leave(worker.get());
    }
    d.workers.clear();
    for (TransferSource& s : d.transfer.sources) {
        s.busy = false;
        s.pushedAtMs = 0;
    }
}

void DownloadManager::pause(int32_t id)
{
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end() || found->second->transfer.state == Transfer::Complete)
        return;
    KeptDownload& d = *found->second;
    stopWorkers(d);
    d.transfer.state = Transfer::Paused;
    report(d);
    saveState();
}

void DownloadManager::resume(int32_t id)
{
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end())
        return;
    KeptDownload& d = *found->second;
    const int state = d.transfer.state;
    if (state != Transfer::Paused && state != Transfer::DiskFull && state != Transfer::NotWritable)
        return;
    d.transfer.state = Transfer::Pending;
    d.partial.clearError();
    report(d);
    saveState();
    schedule();
}

void DownloadManager::remove(int32_t id)
{
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end())
        return;
    KeptDownload& d = *found->second;
    stopWorkers(d);
    d.partial.close();
    if (d.transfer.state != Transfer::Complete)
        QFile::remove(d.transfer.partialPath);
    m_finalCheck.forget(id);
    m_downloads.erase(found);
    m_state.changed();
}

const Transfer* DownloadManager::find(int32_t id) const
{
    const auto found = m_downloads.find(id);
    return found == m_downloads.end() ? nullptr : &found->second->transfer;
}

std::vector<TransferFigures> DownloadManager::figures() const
{
    std::vector<TransferFigures> all;
    for (const auto& [id, d] : m_downloads)
        all.push_back(d->figures());
    return all;
}

void DownloadManager::report(KeptDownload& d)
{
    emit changed(d.figures());
}

bool DownloadManager::openPartial(KeptDownload& d)
{
    const int error = d.partial.open(d.transfer.partialPath, d.transfer.size);
    if (error != 0)
        failOnDisk(d, error);
    return error == 0;
}

void DownloadManager::failOnDisk(KeptDownload& d, int error)
{
    Transfer& t = d.transfer;
    stopWorkers(d);
    d.partial.close();
    d.partial.clearError();
    d.queued = false;
    t.state = PartialFile::isFull(error) ? Transfer::DiskFull : Transfer::NotWritable;
    report(d);
    saveState();
}

void DownloadManager::schedule()
{
    m_slotsTaken = 0;
    for (auto& [id, d] : m_downloads) {
        d->hasSlot = false;
        runIfSlot(*d);
    }
    for (auto& [id, d] : m_downloads) {
        const bool queued = d->waiting(m_finalCheck.checking(id));
        const auto spot = queued ? d->queueSpot() : std::tuple<int, QString, qint64>{};
        if (queued != d->queued || spot != d->shownSpot) {
            d->queued = queued;
            d->shownSpot = spot;
            report(*d);
        }
    }
}

void DownloadManager::runIfSlot(KeptDownload& d)
{
    Transfer& t = d.transfer;
    if (t.state != Transfer::Pending && t.state != Transfer::Receiving)
        return;
    if (m_slotsTaken >= m_maxDownloads)
        return;
    ++m_slotsTaken;
    d.hasSlot = true;
    // The rate over the last seconds.
    if (d.measureRate()) {
        // Bytes of chunks not yet whole are noted too, so a crash loses at most a second's.
        if (t.received() != d.savedReceived)
            m_state.changed();
        report(d);
    }
    if (!d.ledger.anyMissing()) {
        // Every chunk held but not checked: the program stopped between the last chunk and
        // the check.
        if (d.workers.empty() && t.allHeld())
            verifyAndFinish(d);
        return;
    }
    for (const int s : SourcePolicy::toStart(t, int(d.workers.size()))) {
        if (HostConnections::waitedFor(*this, t.sources[size_t(s)]))
            continue;
        if (!openPartial(d))
            break;
        if (t.sources[size_t(s)].push)
            pushTo(t.sources[size_t(s)]);
        else
            startWorker(d, s);
    }
}

void DownloadManager::pushTo(TransferSource& source)
{
    if (source.serventGuid.size() != 16) {
        source.banned = true;
        return;
    }
    if (!requestPush || !requestPush(source.serventGuid, source.index)) {
        SourcePolicy::pushNotSent(source);
        return;
    }
    source.pushedAtMs = now();
}

void DownloadManager::takeGiv(const GivLine& giv, QTcpSocket* socket)
{
    // Port 0: no source is dialled there, so only the servent GUID can make it one of them.
    TransferSource host;
    host.address = HostAddress{socket->peerAddress().toIPv4Address(), 0};
    host.serventGuid = giv.serventGuid;
    for (auto& [id, d] : m_downloads) {
        Transfer& t = d->transfer;
        if (t.state != Transfer::Pending && t.state != Transfer::Receiving)
            continue;
        for (int s = 0; s < int(t.sources.size()); ++s) {
            TransferSource& source = t.sources[size_t(s)];
            if (source.pushedAtMs == 0 || source.busy || !SameHost(source, host))
                continue;
            source.pushedAtMs = 0;
            if (!openPartial(*d))
                break;
            startWorker(*d, s, socket);
            return;
        }
    }
    if (giv.serventGuid.size() == 16 && HostConnections::take(*this, host, socket))
        return;
    // Nobody asked for it.
    socket->deleteLater();
}

void DownloadManager::startWorker(KeptDownload& d, int source, QTcpSocket* pushed)
{
    d.transfer.sources[size_t(source)].busy = true;
    auto holder = std::make_shared<SourceWorker*>(nullptr);
    d.workers.push_back(std::make_unique<SourceWorker>(
        d.transfer, source, userAgent, chunkDeadlineMs,
        WorkerHooks::make(*this, d.transfer.id, source, holder), pushed, this));
    *holder = d.workers.back().get();
    m_limit.join(*holder);
    report(d);
}

void DownloadManager::chunkEnded(KeptDownload& d, int chunk, bool whole)
{
    Transfer& t = d.transfer;
    if (!whole) {
        d.ledger.givenBack(chunk);
        return;
    }
    if (d.tree.wanted(t))
        m_finalCheck.askRoot(t, chunk, d.tree.ask(t, chunk));
    // With a tree, the chunk is held once its root proves good; the source goes on meanwhile.
    if (!d.tree.ready())
        hold(d, chunk);
}

void DownloadManager::hold(KeptDownload& d, int chunk)
{
    Transfer& t = d.transfer;
    d.ledger.held(chunk);
    if (t.state == Transfer::Pending)
        t.state = Transfer::Receiving;
    m_finalCheck.follow(t);
    m_state.changed();
    report(d);
    if (t.allHeld())
        QTimer::singleShot(0, this, [this, id = t.id] {
            const auto found = m_downloads.find(id);
            if (found != m_downloads.end())
                verifyAndFinish(*found->second);
        });
}

void DownloadManager::chunkRooted(qint32 id, int chunk, quint32 ticket, const QByteArray& root)
{
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end() || !found->second->tree.answer(chunk, ticket, root))
        return;
    KeptDownload& d = *found->second;
    const TreeCheck::Verdict verdict = d.tree.judge(chunk);
    if (verdict == TreeCheck::Verdict::Wrong)
        reject(d, chunk);
    else if (verdict == TreeCheck::Verdict::Good && d.transfer.chunks[size_t(chunk)] == Chunk::Fetching)
        hold(d, chunk);
}

void DownloadManager::reject(KeptDownload& d, int chunk)
{
    Transfer& t = d.transfer;
    // Fetched again, by another source. A chunk made of more than one source's bytes blames none.
    const int from = d.ledger.drop(chunk);
    if (from >= 0)
        banSource(d, from);
    // The file's SHA-1 so far took in wrong bytes: it starts over.
    if (m_finalCheck.hashedPast(t.id, int64_t(chunk) * Transfer::ChunkSize))
        m_finalCheck.restart(t);
    m_state.changed();
    report(d);
}

void DownloadManager::banSource(KeptDownload& d, int source)
{
    // Its runs go back before it is banned, so that its bytes in them go too.
    std::vector<SourceWorker*> sending;
    for (const auto& worker : d.workers)
        if (worker->source() == source)
            sending.push_back(worker.get());
    for (SourceWorker* worker : sending) {
        worker->stop();
        workerFinished(d, worker, SourceWorker::Outcome::BadData, 0);
    }
    // Nor are its chunks still awaiting their verdict trusted.
    for (int c = 0; c < d.transfer.chunkCount(); ++c) {
        if (d.tree.awaiting(c) && d.ledger.writer(c) == source) {
            d.tree.forget(c);
            d.ledger.drop(c);
        }
    }
    d.ledger.ban(source);
}

void DownloadManager::workerFinished(KeptDownload& d, SourceWorker* worker, SourceWorker::Outcome outcome,
                                     qint64 retryMs)
{
    const auto found = std::find_if(d.workers.begin(), d.workers.end(),
                                    [worker](const auto& w) { return w.get() == worker; });
    if (found == d.workers.end())
        return;
    TransferSource& source = d.transfer.sources[size_t(worker->source())];
    source.busy = false;
    m_limit.leave(worker);
    // Deleting it inside its own signal would pull the floor from under it.
    found->release()->deleteLater();
    d.workers.erase(found);
    if (d.partial.error() != 0) {
        // The disk, not the source, failed.
        failOnDisk(d, d.partial.error());
        return;
    }
    if (outcome == SourceWorker::Outcome::PlainAgain && tlsRefused)
        tlsRefused(source.address);
    SourcePolicy::workerEnded(source, outcome, retryMs);
    // A source that sent another file takes with it the bytes it left in chunks not yet whole or
    // not yet judged: they may be that file's too.
    if (outcome == SourceWorker::Outcome::WrongFile)
        banSource(d, worker->source());
    report(d);
}

void DownloadManager::takeTree(KeptDownload& d, const QByteArray& thex)
{
    Transfer& t = d.transfer;
    if (m_finalCheck.checking(t.id) || t.state == Transfer::Complete || !d.tree.take(t, thex))
        return;
    // The chunks held before the tree: judged by the roots hashed as they arrived; those whose
    // bytes were on disk before are read back.
    for (int c = 0; c < t.chunkCount(); ++c) {
        if (t.chunks[size_t(c)] != Chunk::Held)
            continue;
        if (d.tree.judge(c) == TreeCheck::Verdict::Wrong)
            reject(d, c);
        else if (d.tree.unasked(c))
            m_finalCheck.askRoot(t, c, d.tree.ask(t, c));
    }
}

void DownloadManager::verifyAndFinish(KeptDownload& d)
{
    // A chunk found wrong since the check was called for is fetched first; a download paused
    // meanwhile is checked once resumed.
    const int state = d.transfer.state;
    if ((state != Transfer::Pending && state != Transfer::Receiving) ||
        m_finalCheck.checking(d.transfer.id) || !d.transfer.allHeld())
        return;
    d.partial.close();
    m_finalCheck.start(d.transfer);
}

void DownloadManager::checked(qint32 id, bool good)
{
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end())
        return;
    KeptDownload& d = *found->second;
    if (!good) {
        // The bad data never leaves the partials folder.
        FinalCheck::refetch(d.transfer, d.ledger);
        report(d);
        saveState();
        return;
    }
    const FileMover::Moved moved = m_finalCheck.land(d.transfer, m_downloadsFolder);
    if (moved.error != 0) {
        failOnDisk(d, moved.error);
        return;
    }
    stopWorkers(d);
    report(d);
    saveState();
    emit landed(moved.path);
}

void DownloadManager::saveState()
{
    if (m_state.write(m_partials, m_downloads))
        emit stateSaved();
}

void DownloadManager::loadState()
{
    KeptState::read(m_partials, disk, m_downloads);
}

} // namespace gnutella
