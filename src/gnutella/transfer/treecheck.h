// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/transfer.h"

#include <QByteArray>
#include <vector>

namespace gnutella {

// The check of each chunk of a download against the file's Tiger tree, taken from a source that
// serves it when its root is the one a hit gave: a wrong chunk is told as soon as it is whole,
// long before the file's SHA-1 could tell. A source whose tree proves false costs at most one
// tree's bytes; a few sources are asked, each at most twice. The roots of the chunks themselves
// are hashed elsewhere, from the bytes as they arrive; this keeps what came back and judges.
class TreeCheck final {
public:
    enum class Verdict { Good, Wrong, Unknown };

    // Whether chunks' roots are wanted: the root a hit gave is known, and a tree is held or a
    // source offers one that may still be asked for while chunks are left to fetch. Only then
    // are their bytes hashed as they arrive; chunks that came before are read back when a tree
    // comes. A small file that comes in one run, as the songs of an album do, is left to its
    // SHA-1 alone.
    bool wanted(const Transfer& transfer) const;
    // A tree is held: chunks are checked against it.
    bool ready() const { return !m_roots.empty(); }
    // The path of the tree to ask the source for before its next run, or empty (nothing is left
    // to fetch); it counts as asked.
    QByteArray toFetch(const Transfer& transfer, TransferSource& source);
    // A tree the source sent came: neither the source nor this download asks again for long.
    void arrived(TransferSource& source);
    // Keeps the tree when it is the file's (its root, the file's size, one root per chunk);
    // false when it is not, or a tree is held already.
    bool take(const Transfer& transfer, const QByteArray& thex);

    // A chunk is whole on disk and its root is asked for: the ticket the answer comes with. An
    // answer to an earlier request for the chunk no longer counts.
    quint32 ask(const Transfer& transfer, int chunk);
    // Whether the chunk's root is neither known nor asked for; whether it is awaited.
    bool unasked(int chunk) const;
    bool awaiting(int chunk) const;
    // The chunk's bytes are given up: an answer for them no longer counts.
    void forget(int chunk);
    // The root of a chunk came; false when it is not the answer awaited.
    bool answer(int chunk, quint32 ticket, const QByteArray& root);
    // What the tree says of the chunk's root; Unknown until both are here. A root that could not
    // be hashed (its bytes could not be read) is left for the final check.
    Verdict judge(int chunk) const;

private:
    // The root of each chunk, from a tree that matched the file's root; empty without one.
    std::vector<QByteArray> m_roots;
    // What is known of each chunk's own root.
    struct Hashed {
        quint32 awaited = 0; // the ticket of the request for it (0: none)
        bool answered = false;
        QByteArray root; // empty: its bytes could not be read
    };
    std::vector<Hashed> m_hashed;
    quint32 m_lastTicket = 0;
    int m_tries = 0; // trees asked for, from different sources
};

} // namespace gnutella
