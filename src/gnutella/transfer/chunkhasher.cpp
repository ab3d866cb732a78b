// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/chunkhasher.h"

#include "gnutella/transfer/transfer.h"

#include <QFile>
#include <climits>

namespace gnutella {

namespace {

QByteArray readRoot(const QString& path, qint64 offset, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    const QByteArray bytes = file.read(length);
    return bytes.size() == length ? TigerTree::rootOf(bytes) : QByteArray();
}

} // namespace

bool ChunkHasher::takes(qint64 offset, qint64 size) const
{
    if (size <= 0)
        return false;
    const qint64 first = offset / Transfer::ChunkSize;
    const qint64 last = std::min((offset + size - 1) / Transfer::ChunkSize, first + m_shares - 1);
    for (qint64 chunk = first; chunk <= last; ++chunk)
        if (hashes(int(chunk)))
            return true;
    return false;
}

void ChunkHasher::wrote(qint32 id, qint64 offset, const QByteArray& bytes)
{
    for (qint64 at = 0; at < bytes.size();) {
        const int chunk = int((offset + at) / Transfer::ChunkSize);
        const qint64 within = offset + at - qint64(chunk) * Transfer::ChunkSize;
        const qint64 length = std::min<qint64>(bytes.size() - at, Transfer::ChunkSize - within);
        if (!hashes(chunk)) {
            at += length;
            continue;
        }
        const auto key = std::make_pair(id, chunk);
        auto found = m_chunks.find(key);
        // Bytes at a chunk's start begin it again: it was given up and is fetched anew.
        if (within == 0 && (found != m_chunks.end() || m_chunks.size() < MostFilling))
            found = m_chunks.insert_or_assign(key, Filling{}).first;
        if (found != m_chunks.end() && found->second.taken == within) {
            found->second.tree.add(bytes.constData() + at, length);
            found->second.taken += length;
        } else if (found != m_chunks.end()) {
            // Not where the chunk's bytes run on to: what the file holds is read when asked.
            m_chunks.erase(found);
        }
        at += length;
    }
    const qint64 before = m_backlog.fetch_sub(bytes.size());
    if (before > m_resumeAt && before - bytes.size() <= m_resumeAt)
        emit caughtUp();
}

void ChunkHasher::root(qint32 id, int chunk, quint32 ticket, const QString& path, qint64 length)
{
    const auto found = m_chunks.find({id, chunk});
    QByteArray root;
    if (found != m_chunks.end() && found->second.taken == length)
        root = found->second.tree.root();
    else
        root = readRoot(path, qint64(chunk) * Transfer::ChunkSize, length);
    if (found != m_chunks.end())
        m_chunks.erase(found);
    emit rooted(id, chunk, ticket, root);
}

void ChunkHasher::forget(qint32 id)
{
    m_chunks.erase(m_chunks.lower_bound({id, 0}), m_chunks.upper_bound({id, INT_MAX}));
}

} // namespace gnutella
