#pragma once

#include "gnutella/transfer/transfer.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace gnutella {

class ChunkLedger;
class PartialFile;

// The check of each chunk of a download against the file's Tiger tree, taken from a source that
// serves it when its root is the one a hit gave: a wrong chunk is told as soon as it is whole,
// long before the file's SHA-1 could tell. A source whose tree proves false costs at most one
// tree's bytes; a few sources are asked, each at most twice.
class TreeCheck final {
public:
    // A tree is held: chunks are checked against it.
    bool ready() const { return !m_roots.empty(); }
    // The path of the tree to ask the source for before its next run, or empty; it counts as asked.
    QByteArray toFetch(const Transfer& transfer, TransferSource& source);
    // A tree the source sent came: neither the source nor this download asks again for long.
    void arrived(TransferSource& source);
    // Keeps the tree when it is the file's (its root, the file's size, one root per chunk), and
    // drops the chunks held so far that it proves wrong, banning the source that alone wrote
    // each. The offset of the first chunk dropped (-1: none); nothing when the tree is not the
    // file's or a tree is held already.
    std::optional<int64_t> take(const PartialFile& file, ChunkLedger& ledger, const Transfer& transfer,
                                const QByteArray& thex);

    enum class Verdict { Good, Wrong, SourceBanned };
    // A chunk a source fetched is whole on disk. Wrong bytes make it missing again; when that
    // source alone wrote them it is banned.
    Verdict judge(const PartialFile& file, ChunkLedger& ledger, const Transfer& transfer, int source,
                  int chunk) const;

private:
    // Whether the chunk's bytes on disk are the file's, as far as a tree tells; bytes that
    // cannot be read back are left for the final check.
    bool isGood(const PartialFile& file, const Transfer& transfer, int chunk) const;

    // The root of each chunk, from a tree that matched the file's root; empty without one.
    std::vector<QByteArray> m_roots;
    int m_tries = 0; // trees asked for, from different sources
};

} // namespace gnutella
