// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/tigertree.h"

#include <QObject>
#include <atomic>
#include <map>
#include <utility>

namespace gnutella {

// The Tiger roots of downloads' chunks, hashed on the hasher thread from each chunk's bytes as
// they are written, so that a chunk is checked against the file's tree without being read back.
// A chunk whose bytes were not all seen here in order (some were on disk from an earlier run,
// or were written over) is read back from the partial file when its root is asked for. Its
// slots are called queued, in order with the writes. Several hashers may share the work, each
// on a thread of its own: each hashes the chunks whose number is its share modulo shares and
// passes over the bytes of the others.
class ChunkHasher final : public QObject {
    Q_OBJECT
public:
    // Chunks being filled that are hashed as they fill, over every download; others are read
    // back when asked for.
    static constexpr size_t MostFilling = 256;

    // backlog counts the bytes handed over and not hashed yet; each write takes its own off,
    // and caughtUp() tells when that brings the backlog down to resumeAt.
    explicit ChunkHasher(std::atomic<qint64>& backlog, int share = 0, int shares = 1, qint64 resumeAt = 0)
        : m_backlog(backlog), m_share(share), m_shares(shares), m_resumeAt(resumeAt)
    {
    }
    // Whether the chunk is one of this hasher's.
    bool hashes(int chunk) const { return chunk % m_shares == m_share; }
    // Whether size bytes written at offset fall in any of this hasher's chunks.
    bool takes(qint64 offset, qint64 size) const;

public slots:
    // Bytes of download id were written at offset of its partial file.
    void wrote(qint32 id, qint64 offset, const QByteArray& bytes);
    // The root of a chunk of length bytes, as the file at path holds it; rooted() answers with
    // ticket, and forgets the chunk's leaves.
    void root(qint32 id, int chunk, quint32 ticket, const QString& path, qint64 length);
    // The download is gone.
    void forget(qint32 id);

signals:
    // The chunk's root; empty when its bytes could not be read.
    void rooted(qint32 id, int chunk, quint32 ticket, const QByteArray& root);
    // A write just hashed took the backlog from above resumeAt to it or below.
    void caughtUp();

private:
    struct Filling {
        TigerTree tree;
        qint64 taken = 0; // bytes of the chunk hashed, from its start
    };
    std::map<std::pair<qint32, int>, Filling> m_chunks;
    std::atomic<qint64>& m_backlog;
    const int m_share;
    const int m_shares;
    const qint64 m_resumeAt;
};

} // namespace gnutella
