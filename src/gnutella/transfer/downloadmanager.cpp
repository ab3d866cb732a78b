#include "gnutella/transfer/downloadmanager.h"

#include "gnutella/net/clock.h"
#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/transfer/downloadstatecodec.h"
#include "gnutella/transfer/filehasher.h"
#include "gnutella/transfer/filemover.h"
#include "gnutella/transfer/safename.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTcpSocket>
#include <QThread>
#include <cerrno>
#include <unistd.h>

namespace gnutella {

namespace {
constexpr int kScheduleMs = 250;
constexpr int kMaxFailures = 5;
constexpr qint64 kPushWaitMs = 30000; // for the connection a push asks for
// Trees asked for in one download, each from another source: a source whose tree proves false
// costs at most one tree's bytes.
constexpr int kMostTreeTries = 3;
// Requests for one source's tree: a request sent as the source closes the connection is lost.
constexpr int kTreeAsksPerSource = 2;
const char* const kStateFile = "/tavrin-downloads.json";

} // namespace

namespace {

// A write the disk refused for want of room, rather than for want of permission.
bool diskFull(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace

DownloadManager::DownloadManager(QObject* parent)
    : QObject(parent), m_hasherThread(new QThread(this)), m_hasher(new FileHasher), m_scheduler(this)
{
    m_hasher->moveToThread(m_hasherThread);
    connect(m_hasherThread, &QThread::finished, m_hasher, &QObject::deleteLater);
    connect(m_hasher, &FileHasher::finished, this, &DownloadManager::hashed);
    m_hasherThread->start();
    m_scheduler.setInterval(kScheduleMs);
    connect(&m_scheduler, &QTimer::timeout, this, &DownloadManager::schedule);
    m_scheduler.start();
    m_tokenClock.start();
}

DownloadManager::~DownloadManager()
{
    for (auto& [id, run] : m_downloads)
        for (auto& worker : run->workers)
            worker->stop();
    saveState();
    m_hasherThread->quit();
    m_hasherThread->wait();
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
    m_maxBytesPerSecond = maxKilobytesPerSecond > 0 ? maxKilobytesPerSecond * 1024.0 : 0;
}

qint64 DownloadManager::allowance(qint64 wanted)
{
    if (m_maxBytesPerSecond <= 0)
        return wanted;
    // A token bucket shared by every download, holding at most a quarter second's worth.
    m_tokens = std::min(m_maxBytesPerSecond / 4,
                        m_tokens + m_tokenClock.restart() / 1000.0 * m_maxBytesPerSecond);
    const qint64 granted = std::min<qint64>(wanted, qint64(m_tokens));
    m_tokens -= double(granted);
    return granted;
}

void DownloadManager::add(const Transfer& transfer)
{
    auto run = std::make_unique<Running>();
    run->transfer = transfer;
    Transfer& t = run->transfer;
    // No size a hit could not have stated: the partial file is made as large as the size.
    if (t.size < 0 || t.size > Transfer::MaxSize || (t.size == 0 && !t.urn.isEmpty()))
        t.state = Transfer::Failed;
    else
        t.clearChunks();
    t.partialPath = m_partials + QStringLiteral("/%1 - %2").arg(t.id).arg(SafeFileName(t.name));
    run->rateClock.start();
    Running& added = *run;
    m_downloads[t.id] = std::move(run);
    // Its sources are asked before it is first reported, so it is reported waiting only when it is.
    schedule();
    report(added);
    saveState();
}

void DownloadManager::addSources(const QByteArray& urn, const std::vector<TransferSource>& sources,
                                 int64_t size)
{
    for (auto& [id, run] : m_downloads) {
        Transfer& t = run->transfer;
        if (t.urn.isEmpty() || t.urn.compare(urn, Qt::CaseInsensitive) != 0)
            continue;
        if (t.size == 0) {
            // Known by its SHA-1 alone: the first host that states a size gives it.
            if (size <= 0 || size > Transfer::MaxSize)
                continue;
            t.size = size;
            t.clearChunks();
            m_stateDirty = true;
        }
        for (const TransferSource& source : sources) {
            const bool known = std::any_of(t.sources.begin(), t.sources.end(), [&](const TransferSource& s) {
                return SameHost(s, source);
            });
            if (!known && int(t.sources.size()) < MostSources)
                t.sources.push_back(source);
        }
        // A download that had run out of sources goes on with the new ones.
        if (t.state == Transfer::Failed &&
            std::any_of(t.sources.begin(), t.sources.end(), [](const TransferSource& s) { return !s.banned; }))
            t.state = Transfer::Pending;
        report(*run);
    }
}

void DownloadManager::pause(int32_t id)
{
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end() || found->second->transfer.state == Transfer::Complete)
        return;
    Running& run = *found->second;
    for (auto& worker : run.workers)
        worker->stop();
    run.workers.clear();
    for (TransferSource& s : run.transfer.sources) {
        s.busy = false;
        s.pushedAtMs = 0;
    }
    run.transfer.state = Transfer::Paused;
    report(run);
    saveState();
}

void DownloadManager::resume(int32_t id)
{
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end())
        return;
    Running& run = *found->second;
    const int state = run.transfer.state;
    if (state != Transfer::Paused && state != Transfer::DiskFull && state != Transfer::NotWritable)
        return;
    run.transfer.state = Transfer::Pending;
    run.writeError = 0;
    report(run);
    saveState();
    schedule();
}

void DownloadManager::remove(int32_t id)
{
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end())
        return;
    Running& run = *found->second;
    for (auto& worker : run.workers)
        worker->stop();
    run.workers.clear();
    run.file.close();
    if (run.transfer.state != Transfer::Complete)
        QFile::remove(run.transfer.partialPath);
    QMetaObject::invokeMethod(m_hasher, [hasher = m_hasher, id] { hasher->forget(id); });
    m_downloads.erase(found);
    saveState();
}

const Transfer* DownloadManager::find(int32_t id) const
{
    const auto found = m_downloads.find(id);
    return found == m_downloads.end() ? nullptr : &found->second->transfer;
}

TransferFigures DownloadManager::figuresOf(const Running& run) const
{
    const Transfer& t = run.transfer;
    TransferFigures f;
    f.id = t.id;
    f.state = t.state;
    f.received = t.received();
    f.size = t.size;
    f.hostsKnown = int(std::count_if(t.sources.begin(), t.sources.end(),
                                     [](const TransferSource& s) { return !s.banned; }));
    f.hostsActive = int(run.workers.size());
    f.rate = run.rate;
    f.secondsLeft = run.rate > 0 ? int32_t(std::min<int64_t>((t.size - f.received) / run.rate, INT32_MAX)) : 0;
    f.queued = run.queued;
    f.finalName = t.finalName;
    f.partialPath = t.partialPath;
    return f;
}

std::vector<TransferFigures> DownloadManager::figures() const
{
    std::vector<TransferFigures> all;
    for (const auto& [id, run] : m_downloads)
        all.push_back(figuresOf(*run));
    return all;
}

void DownloadManager::report(Running& run)
{
    emit changed(figuresOf(run));
}

bool DownloadManager::openPartial(Running& run)
{
    if (run.file.isOpen())
        return true;
    run.file.setFileName(run.transfer.partialPath);
    errno = 0;
    if (!run.file.open(QIODevice::ReadWrite)) {
        failOnDisk(run, errno != 0 ? errno : EACCES);
        return false;
    }
    // The partial file has the final size from the start: chunks land where they belong, and a
    // player reads what has arrived from the beginning.
    if (run.file.size() != run.transfer.size && !run.file.resize(run.transfer.size)) {
        run.file.close();
        failOnDisk(run, errno != 0 ? errno : ENOSPC);
        return false;
    }
    return true;
}

void DownloadManager::failOnDisk(Running& run, int error)
{
    Transfer& t = run.transfer;
    for (auto& worker : run.workers)
        worker->stop();
    run.workers.clear();
    for (TransferSource& s : t.sources) {
        s.busy = false;
        s.pushedAtMs = 0;
    }
    run.file.close();
    run.writeError = 0;
    run.queued = false;
    t.state = diskFull(error) ? Transfer::DiskFull : Transfer::NotWritable;
    report(run);
    saveState();
}

bool DownloadManager::waiting(const Running& run) const
{
    const Transfer& t = run.transfer;
    if (t.state != Transfer::Pending && t.state != Transfer::Receiving)
        return false;
    if (!run.hasSlot)
        return true;
    if (run.verifying || std::find(t.chunks.begin(), t.chunks.end(), Chunk::Missing) == t.chunks.end())
        return false;
    // A source asked to connect to us may still come.
    if (std::any_of(t.sources.begin(), t.sources.end(), [](const TransferSource& s) { return s.pushedAtMs != 0; }))
        return false;
    return std::all_of(run.workers.begin(), run.workers.end(), [](const auto& w) { return w->queued(); });
}

void DownloadManager::schedule()
{
    int active = 0;
    for (auto& [id, run] : m_downloads) {
        Transfer& t = run->transfer;
        run->hasSlot = false;
        if (t.state != Transfer::Pending && t.state != Transfer::Receiving)
            continue;
        if (active >= m_maxDownloads)
            continue;
        ++active;
        run->hasSlot = true;
        // The rate over the last seconds.
        if (run->rateClock.elapsed() >= 1000) {
            run->rate = int32_t(run->rateBytes * 1000 / std::max<qint64>(run->rateClock.restart(), 1));
            run->rateBytes = 0;
            // Bytes of chunks not yet whole are noted too, so a crash loses at most a second's.
            if (t.received() != run->savedReceived)
                m_stateDirty = true;
            report(*run);
        }
        const bool missing = std::find(t.chunks.begin(), t.chunks.end(), Chunk::Missing) != t.chunks.end();
        if (!missing) {
            // Every chunk held but not checked: the program stopped between the last chunk and
            // the check.
            if (run->workers.empty() && t.allHeld())
                verifyAndFinish(*run);
            continue;
        }
        // After a failed check one source at a time fetches the whole file; when that source is
        // banned (gone, or a chunk of it proved wrong), the next one takes over.
        if (t.exclusiveSource >= 0 && t.sources[size_t(t.exclusiveSource)].banned)
            t.exclusiveSource = -1;
        const int most = t.checkFailed ? 1 : SourcesPerDownload;
        // Sources asked to connect to us count as busy.
        int engaged = int(run->workers.size()) +
                      int(std::count_if(t.sources.begin(), t.sources.end(),
                                        [](const TransferSource& s) { return s.pushedAtMs != 0; }));
        for (int s = 0; s < int(t.sources.size()); ++s) {
            TransferSource& source = t.sources[size_t(s)];
            if (source.pushedAtMs != 0) {
                pushTo(source);
                continue;
            }
            if (engaged >= most || source.busy || source.banned || source.retryAfterMs > now())
                continue;
            if (t.checkFailed) {
                if (t.exclusiveSource >= 0 && t.exclusiveSource != s)
                    continue;
                t.exclusiveSource = s;
            }
            if (!openPartial(*run))
                break;
            ++engaged;
            if (source.push)
                pushTo(source);
            else
                startWorker(*run, s);
        }
    }
    for (auto& [id, run] : m_downloads) {
        const bool queued = waiting(*run);
        if (queued != run->queued) {
            run->queued = queued;
            report(*run);
        }
    }
    if (m_stateDirty)
        saveState();
}

void DownloadManager::pushTo(TransferSource& source)
{
    if (source.pushedAtMs != 0) {
        if (now() - source.pushedAtMs < kPushWaitMs)
            return;
        // No connection came: the push did not reach the host, or it could not reach us.
        source.pushedAtMs = 0;
        source.retryAfterMs = now() + 60000;
        if (++source.failures >= kMaxFailures)
            source.banned = true;
        return;
    }
    if (source.serventGuid.size() != 16) {
        source.banned = true;
        return;
    }
    if (!requestPush || !requestPush(source.serventGuid, source.index)) {
        source.retryAfterMs = now() + 30000;
        return;
    }
    source.pushedAtMs = now();
}

void DownloadManager::takeGiv(const GivLine& giv, QTcpSocket* socket)
{
    for (auto& [id, run] : m_downloads) {
        Transfer& t = run->transfer;
        if (t.state != Transfer::Pending && t.state != Transfer::Receiving)
            continue;
        for (int s = 0; s < int(t.sources.size()); ++s) {
            TransferSource& source = t.sources[size_t(s)];
            if (source.pushedAtMs == 0 || source.busy || source.serventGuid != giv.serventGuid)
                continue;
            source.pushedAtMs = 0;
            if (!openPartial(*run))
                break;
            startWorker(*run, s, socket);
            return;
        }
    }
    // Nobody asked for it.
    socket->deleteLater();
}

void DownloadManager::startWorker(Running& run, int source, QTcpSocket* pushed)
{
    Transfer& t = run.transfer;
    const int32_t id = t.id;
    t.sources[size_t(source)].busy = true;
    // The callbacks find their download by its id: a removed download is simply not found.
    const auto running = [this, id]() -> Running* {
        const auto found = m_downloads.find(id);
        return found == m_downloads.end() ? nullptr : found->second.get();
    };
    SourceWorker::Callbacks callbacks;
    callbacks.nextRun = [running, source](int most) -> std::pair<int, int> {
        Running* r = running();
        // A source banned meanwhile (its bytes proved wrong) is asked for nothing more.
        if (!r || r->transfer.sources[size_t(source)].banned)
            return {-1, 0};
        // Lowest missing chunks first, so the file fills from its start; no worker claims more
        // than its share of what is missing, so none is left waiting at the end.
        auto& chunks = r->transfer.chunks;
        const auto first = std::find(chunks.begin(), chunks.end(), Chunk::Missing);
        if (first == chunks.end())
            return {-1, 0};
        const auto missing = std::count(first, chunks.end(), Chunk::Missing);
        most = int(std::clamp<qint64>(missing / std::max<qint64>(qint64(r->workers.size()), 1), 1, most));
        int count = 0;
        for (auto c = first; c != chunks.end() && *c == Chunk::Missing && count < most; ++c, ++count)
            *c = Chunk::Fetching;
        return {int(first - chunks.begin()), count};
    };
    callbacks.alreadyHeld = [running](int chunk) -> int64_t {
        Running* r = running();
        if (!r)
            return 0;
        // At least the chunk's last byte is asked for, so the chunk ends with a write.
        const Transfer& tr = r->transfer;
        return std::min(tr.filled[size_t(chunk)], tr.chunkLength(chunk) - 1);
    };
    callbacks.allowance = [this](qint64 wanted) { return allowance(wanted); };
    callbacks.write = [this, running, source](int64_t offset, const char* bytes, qint64 length) {
        Running* r = running();
        if (!r)
            return false;
        for (qint64 done = 0; done < length;) {
            const ssize_t wrote = disk.writeAt(r->file.handle(), bytes + done, size_t(length - done), off_t(offset + done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                r->writeError = wrote < 0 ? errno : ENOSPC;
                return false;
            }
            done += wrote;
        }
        r->rateBytes += length;
        Transfer& tr = r->transfer;
        if (tr.state == Transfer::Pending)
            tr.state = Transfer::Receiving;
        // Bytes of chunks still being fetched count as received, so progress moves within a
        // chunk; a run's writes are in order, so each chunk's bytes run on from its start.
        for (int64_t at = offset; at < offset + length;) {
            const auto chunk = size_t(at / Transfer::ChunkSize);
            const int64_t upTo = std::min<int64_t>(offset + length, int64_t(chunk + 1) * Transfer::ChunkSize);
            int& from = r->writerOf(int(chunk));
            if (tr.filled[chunk] == 0)
                from = source;
            else if (from != source)
                from = MixedSources;
            tr.filled[chunk] = std::max(tr.filled[chunk], upTo - int64_t(chunk) * Transfer::ChunkSize);
            at = upTo;
        }
        return true;
    };
    callbacks.chunkEnded = [this, running, source](int chunk, bool whole) {
        Running* r = running();
        if (!r)
            return true;
        Transfer& tr = r->transfer;
        if (whole && !chunkIsGood(*r, chunk)) {
            // Not the file's bytes: the chunk is fetched again, by another source.
            tr.chunks[size_t(chunk)] = Chunk::Missing;
            tr.filled[size_t(chunk)] = 0;
            const int from = std::exchange(r->writerOf(chunk), -1);
            m_stateDirty = true;
            report(*r);
            // A chunk made of more than one source's bytes blames none of them.
            if (from != source)
                return true;
            banForBadData(*r, source);
            return false;
        }
        tr.chunks[size_t(chunk)] = whole ? Chunk::Held : Chunk::Missing;
        if (!whole)
            return true;
        tr.filled[size_t(chunk)] = 0;
        tr.state = Transfer::Receiving;
        followHeld(*r);
        m_stateDirty = true;
        report(*r);
        if (tr.allHeld())
            QTimer::singleShot(0, this, [this, running] {
                if (Running* done = running())
                    verifyAndFinish(*done);
            });
        return true;
    };
    callbacks.treeOffered = [running, source](const QByteArray& path) {
        if (Running* r = running())
            r->transfer.sources[size_t(source)].thexUri = path;
    };
    callbacks.treeToFetch = [running, source]() -> QByteArray {
        Running* r = running();
        if (!r)
            return {};
        Transfer& tr = r->transfer;
        TransferSource& s = tr.sources[size_t(source)];
        if (!r->chunkRoots.empty() || r->verifying || tr.tigerRoot.size() != TigerTree::HashSize ||
            s.thexUri.isEmpty() || s.treeAsks >= kTreeAsksPerSource || r->treeTries >= kMostTreeTries ||
            tr.allHeld())
            return {};
        ++s.treeAsks;
        return s.thexUri;
    };
    callbacks.treeArrived = [this, running, source](const QByteArray& thex) {
        Running* r = running();
        if (!r)
            return;
        r->transfer.sources[size_t(source)].treeAsks = kTreeAsksPerSource;
        ++r->treeTries;
        takeTree(*r, thex);
    };
    callbacks.alternates = [this, running](const QList<HostAddress>& hosts) {
        Running* r = running();
        // Another host is asked for the file by its urn: without one, its index there is unknown.
        if (!r || r->transfer.urn.isEmpty())
            return;
        std::vector<TransferSource> found;
        for (const HostAddress& host : hosts)
            found.push_back({host, 0, r->transfer.name});
        addSources(r->transfer.urn, found);
    };
    auto holder = std::make_shared<SourceWorker*>(nullptr);
    callbacks.finished = [this, running, holder](SourceWorker::Outcome outcome, qint64 retryMs) {
        // Reported from inside the worker: it is let go after this call.
        QTimer::singleShot(0, this, [this, running, holder, outcome, retryMs] {
            if (Running* r = running())
                workerFinished(*r, *holder, outcome, retryMs);
        });
    };
    run.workers.push_back(
        std::make_unique<SourceWorker>(t, source, userAgent, chunkDeadlineMs, callbacks, pushed, this));
    *holder = run.workers.back().get();
    report(run);
}

void DownloadManager::workerFinished(Running& run, SourceWorker* worker, SourceWorker::Outcome outcome,
                                     qint64 retryMs)
{
    const auto found = std::find_if(run.workers.begin(), run.workers.end(),
                                    [worker](const auto& w) { return w.get() == worker; });
    if (found == run.workers.end())
        return;
    TransferSource& source = run.transfer.sources[size_t(worker->source())];
    source.busy = false;
    if (run.writeError != 0) {
        // The disk, not the source, failed.
        found->release()->deleteLater();
        run.workers.erase(found);
        failOnDisk(run, run.writeError);
        return;
    }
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
        source.retryAfterMs = now() + retryMs;
        if (++source.failures >= kMaxFailures)
            source.banned = true;
        break;
    }
    // Deleting it inside its own signal would pull the floor from under it.
    found->release()->deleteLater();
    run.workers.erase(found);
    report(run);
}

void DownloadManager::followHeld(Running& run)
{
    const Transfer& t = run.transfer;
    const int64_t before = run.heldTo;
    while (run.heldTo < t.size && t.chunks[size_t(run.heldTo / Transfer::ChunkSize)] == Chunk::Held)
        run.heldTo += t.chunkLength(int(run.heldTo / Transfer::ChunkSize));
    if (run.heldTo == before || t.urn.isEmpty())
        return;
    QMetaObject::invokeMethod(m_hasher, [hasher = m_hasher, id = t.id, path = t.partialPath, upTo = run.heldTo] {
        hasher->follow(id, path, upTo);
    });
}

bool DownloadManager::chunkIsGood(Running& run, int chunk)
{
    if (run.chunkRoots.empty() || !run.file.isOpen())
        return true;
    // Read back from the disk: what is checked is what the file holds.
    const int64_t length = run.transfer.chunkLength(chunk);
    QByteArray bytes(length, Qt::Uninitialized);
    int64_t got = 0;
    while (got < length) {
        const ssize_t read = ::pread(run.file.handle(), bytes.data() + got, size_t(length - got),
                                     off_t(int64_t(chunk) * Transfer::ChunkSize + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return true; // not judged here: the final check reads the file again
        got += read;
    }
    return TigerTree::rootOf(bytes) == run.chunkRoots[size_t(chunk)];
}

void DownloadManager::banForBadData(Running& run, int source)
{
    Transfer& t = run.transfer;
    t.sources[size_t(source)].banned = true;
    for (int c = 0; c < t.chunkCount(); ++c) {
        int& from = run.writerOf(c);
        if (t.chunks[size_t(c)] == Chunk::Missing && (from == source || from == MixedSources)) {
            t.filled[size_t(c)] = 0;
            from = -1;
        }
    }
}

void DownloadManager::takeTree(Running& run, const QByteArray& thex)
{
    Transfer& t = run.transfer;
    if (!run.chunkRoots.empty() || run.verifying || t.state == Transfer::Complete)
        return;
    // Only the tree of the root a hit gave, of a file of this size, fine enough to check each
    // chunk on its own.
    const auto tree = ThexTree::decode(thex);
    if (!tree || t.tigerRoot.isEmpty() || tree->root() != t.tigerRoot || tree->fileSize != t.size)
        return;
    const QList<QByteArray> roots = tree->rootsOf(Transfer::ChunkSize);
    if (roots.size() != t.chunkCount())
        return;
    run.chunkRoots.assign(roots.begin(), roots.end());
    // The chunks that came before the tree.
    bool rehash = false;
    for (int c = 0; c < t.chunkCount(); ++c) {
        if (t.chunks[size_t(c)] != Chunk::Held || chunkIsGood(run, c))
            continue;
        t.chunks[size_t(c)] = Chunk::Missing;
        t.filled[size_t(c)] = 0;
        const int from = std::exchange(run.writerOf(c), -1);
        if (from >= 0)
            banForBadData(run, from);
        rehash = rehash || int64_t(c) * Transfer::ChunkSize < run.heldTo;
    }
    if (rehash) {
        // The file's SHA-1 so far took in wrong bytes: it starts over.
        QMetaObject::invokeMethod(m_hasher, [hasher = m_hasher, id = t.id] { hasher->forget(id); });
        run.heldTo = 0;
        followHeld(run);
    }
    m_stateDirty = true;
    report(run);
}

void DownloadManager::verifyAndFinish(Running& run)
{
    Transfer& t = run.transfer;
    // A chunk found wrong since the check was called for is fetched first.
    if (t.state == Transfer::Complete || run.verifying || !t.allHeld())
        return;
    run.file.close();
    if (t.urn.isEmpty()) {
        finishVerified(run, true);
        return;
    }
    // The hasher has followed the file as it filled; what it has not read yet it reads now.
    run.verifying = true;
    QMetaObject::invokeMethod(m_hasher, [hasher = m_hasher, id = t.id, path = t.partialPath, size = t.size] {
        hasher->finish(id, path, size);
    });
}

void DownloadManager::hashed(qint32 id, const QByteArray& urn)
{
    const auto found = m_downloads.find(id);
    if (found == m_downloads.end() || !found->second->verifying)
        return; // removed meanwhile
    Running& run = *found->second;
    run.verifying = false;
    finishVerified(run, !urn.isEmpty() && urn.compare(run.transfer.urn, Qt::CaseInsensitive) == 0);
}

void DownloadManager::finishVerified(Running& run, bool good)
{
    Transfer& t = run.transfer;
    if (!good) {
        // The bad data never leaves the partials folder. Every chunk is fetched again, now whole
        // from one source at a time, so the source that sends wrong data can be told.
        if (t.exclusiveSource >= 0)
            t.sources[size_t(t.exclusiveSource)].banned = true;
        t.checkFailed = true;
        t.exclusiveSource = -1;
        run.heldTo = 0;
        t.clearChunks();
        run.chunkFrom.clear();
        t.state = Transfer::Pending;
        if (std::none_of(t.sources.begin(), t.sources.end(), [](const TransferSource& s) { return !s.banned; }))
            t.state = Transfer::Failed;
        report(run);
        saveState();
        return;
    }
    const FileMover::Moved moved = FileMover(disk).move(t.partialPath, m_downloadsFolder, SafeFileName(t.name));
    if (moved.error != 0) {
        failOnDisk(run, moved.error);
        return;
    }
    t.finalName = QFileInfo(moved.path).fileName();
    t.state = Transfer::Complete;
    for (auto& worker : run.workers)
        worker->stop();
    run.workers.clear();
    report(run);
    saveState();
    emit landed(moved.path);
}

void DownloadManager::saveState()
{
    m_stateDirty = false;
    if (m_partials.isEmpty())
        return;
    std::vector<const Transfer*> list;
    for (auto& [id, run] : m_downloads) {
        // The chunks are on disk before the state says they are.
        if (run->file.isOpen())
            ::fdatasync(run->file.handle());
        run->savedReceived = run->transfer.received();
        list.push_back(&run->transfer);
    }
    QSaveFile file(m_partials + QLatin1String(kStateFile));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(DownloadStateCodec::Encode(list));
        file.commit();
    }
}

void DownloadManager::loadState()
{
    QFile file(m_partials + QLatin1String(kStateFile));
    if (!file.open(QIODevice::ReadOnly) || file.size() > DownloadStateCodec::MaxBytes)
        return;
    for (Transfer& t : DownloadStateCodec::Decode(file.readAll(), m_partials)) {
        if (m_downloads.count(t.id))
            continue;
        // Chunks count only where the partial file is whole.
        if (QFileInfo(t.partialPath).size() != t.size)
            t.clearChunks();
        auto run = std::make_unique<Running>();
        run->transfer = std::move(t);
        run->rateClock.start();
        run->savedReceived = run->transfer.received();
        m_downloads[run->transfer.id] = std::move(run);
    }
}

} // namespace gnutella
