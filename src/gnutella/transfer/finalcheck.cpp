// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/finalcheck.h"

#include "gnutella/transfer/chunkhasher.h"
#include "gnutella/transfer/chunkledger.h"
#include "gnutella/transfer/filehasher.h"
#include "gnutella/transfer/safename.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace gnutella {

namespace {
// Bytes handed to the leaves' hashers and not hashed yet, beyond which writers wait; they write
// on once half is hashed, so the hashers never run dry while the network catches up.
constexpr qint64 kMostBacklog = 8 * 1024 * 1024;
constexpr qint64 kResumeBacklog = kMostBacklog / 2;
} // namespace

FinalCheck::FinalCheck(const DiskCalls& disk, QObject* parent)
    : QObject(parent), m_disk(disk), m_hasher(new FileHasher)
{
    // SHA-1 and Tiger each on threads of their own (the destructor joins every thread this object
    // holds): a download is checked as fast as the slower of the two rather than both in turn.
    std::vector<QObject*> workers{m_hasher};
    for (int share = 0; share < kLeafHashers; ++share) {
        ChunkHasher* leaves = new ChunkHasher(m_backlog, share, kLeafHashers, kResumeBacklog);
        m_leaves[size_t(share)] = leaves;
        connect(leaves, &ChunkHasher::rooted, this, &FinalCheck::chunkRooted);
        connect(leaves, &ChunkHasher::caughtUp, this, [this] {
            if (std::exchange(m_writersWait, false))
                emit caughtUp();
        });
        workers.push_back(leaves);
    }
    connect(m_hasher, &FileHasher::finished, this, &FinalCheck::hashed);
    for (QObject* worker : workers) {
        auto* thread = new QThread(this);
        worker->moveToThread(thread);
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        thread->start();
    }
}

FinalCheck::~FinalCheck()
{
    for (QThread* thread : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) {
        thread->quit();
        thread->wait();
    }
}

ChunkHasher* FinalCheck::leavesOf(int chunk) const
{
    return *std::find_if(m_leaves.begin(), m_leaves.end(),
                         [chunk](const ChunkHasher* h) { return h->hashes(chunk); });
}

void FinalCheck::follow(const Transfer& t)
{
    int64_t& heldTo = m_files[t.id].heldTo;
    const int64_t before = heldTo;
    while (heldTo < t.size && t.chunks[size_t(heldTo / Transfer::ChunkSize)] == Chunk::Held)
        heldTo += t.chunkLength(int(heldTo / Transfer::ChunkSize));
    if (heldTo == before || t.urn.isEmpty())
        return;
    QMetaObject::invokeMethod(m_hasher, [hasher = m_hasher, id = t.id, path = t.partialPath, upTo = heldTo] {
        hasher->follow(id, path, upTo);
    });
}

bool FinalCheck::hashedPast(int32_t id, int64_t offset) const
{
    const auto found = m_files.find(id);
    return found != m_files.end() && offset < found->second.heldTo;
}

void FinalCheck::restart(const Transfer& t)
{
    QMetaObject::invokeMethod(m_hasher, [hasher = m_hasher, id = t.id] { hasher->forget(id); });
    m_files[t.id].heldTo = 0;
    follow(t);
}

void FinalCheck::start(const Transfer& t)
{
    if (t.urn.isEmpty()) {
        emit checked(t.id, true);
        return;
    }
    Followed& file = m_files[t.id];
    file.checking = true;
    file.urn = t.urn;
    // The hasher has followed the file as it filled; what it has not read yet it reads now.
    QMetaObject::invokeMethod(m_hasher, [hasher = m_hasher, id = t.id, path = t.partialPath, size = t.size] {
        hasher->finish(id, path, size);
    });
}

bool FinalCheck::checking(int32_t id) const
{
    const auto found = m_files.find(id);
    return found != m_files.end() && found->second.checking;
}

void FinalCheck::forget(int32_t id)
{
    m_files.erase(id);
    QMetaObject::invokeMethod(m_hasher, [hasher = m_hasher, id] { hasher->forget(id); });
    for (ChunkHasher* leaves : m_leaves)
        QMetaObject::invokeMethod(leaves, [leaves, id] { leaves->forget(id); });
}

void FinalCheck::wrote(const Transfer& t, int64_t offset, const QByteArray& bytes, bool leaves)
{
    // The same bytes go to every thread that hashes some of them: shared, never copied.
    for (ChunkHasher* hasher : m_leaves) {
        if (!leaves || !hasher->takes(offset, bytes.size()))
            continue;
        m_backlog += bytes.size();
        QMetaObject::invokeMethod(hasher,
                                  [hasher, id = t.id, offset, bytes] { hasher->wrote(id, offset, bytes); });
    }
    if (!t.urn.isEmpty())
        QMetaObject::invokeMethod(
            m_hasher, [hasher = m_hasher, id = t.id, offset, bytes] { hasher->wrote(id, offset, bytes); });
}

bool FinalCheck::behind()
{
    if (m_backlog <= kMostBacklog)
        return false;
    m_writersWait = true;
    return true;
}

void FinalCheck::askRoot(const Transfer& t, int chunk, quint32 ticket)
{
    ChunkHasher* leaves = leavesOf(chunk);
    QMetaObject::invokeMethod(
        leaves, [leaves, id = t.id, chunk, ticket, path = t.partialPath, length = t.chunkLength(chunk)] {
            leaves->root(id, chunk, ticket, path, length);
        });
}

void FinalCheck::hashed(qint32 id, const QByteArray& urn)
{
    const auto found = m_files.find(id);
    if (found == m_files.end() || !found->second.checking)
        return; // removed meanwhile
    Followed& file = found->second;
    file.checking = false;
    const bool good = !urn.isEmpty() && urn.compare(file.urn, Qt::CaseInsensitive) == 0;
    // The hasher let go of the file: a file fetched again is hashed from its start.
    if (!good)
        file.heldTo = 0;
    emit checked(id, good);
}

FileMover::Moved FinalCheck::land(Transfer& t, const QString& folder) const
{
    // The folders are made only now, when there is a file to put in them.
    const QString target = t.folder.isEmpty() ? folder : folder + QLatin1Char('/') + t.folder;
    const FileMover::Moved moved = FileMover(m_disk).move(t.partialPath, target, SafeFileName(t.name));
    if (moved.error == 0) {
        t.finalName = QFileInfo(moved.path).fileName();
        t.state = Transfer::Complete;
    }
    return moved;
}

void FinalCheck::refetch(Transfer& t, ChunkLedger& ledger)
{
    if (t.exclusiveSource >= 0)
        t.sources[size_t(t.exclusiveSource)].banned = true;
    t.checkFailed = true;
    t.exclusiveSource = -1;
    ledger.clear();
    const bool anyLeft =
        std::any_of(t.sources.begin(), t.sources.end(), [](const TransferSource& s) { return !s.banned; });
    t.state = anyLeft ? Transfer::Pending : Transfer::Failed;
}

} // namespace gnutella
