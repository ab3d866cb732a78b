// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/transfer.h"

#include <utility>
#include <vector>

namespace gnutella {

// The account of a download's chunks: which are missing, being fetched or held, the runs handed
// to its sources, and which source wrote the bytes of each, so that a source whose bytes proved
// wrong takes them with it when it is banned. It keeps the chunks and bytes in the Transfer.
class ChunkLedger final {
public:
    // The writer of a chunk whose bytes came from more than one source.
    static constexpr int MixedSources = -2;
    static constexpr int NoSource = -1;

    explicit ChunkLedger(Transfer& transfer) : m_transfer(transfer) {}

    // Claims the next run of at most `most` missing chunks for one of `workers` sources: its first
    // chunk (-1 when nothing is missing) and its length.
    std::pair<int, int> claimRun(int most, int workers);
    bool anyMissing() const;
    // Bytes of a chunk to ask for from: those on disk, short of its last byte, so that the chunk
    // ends with a write.
    int64_t resumeAt(int chunk) const;
    // A source wrote bytes at offset; a run's writes are in order, so each chunk's bytes run on
    // from its start.
    void wrote(int source, int64_t offset, qint64 length);
    // A chunk of a run is whole on disk.
    void held(int chunk);
    // A chunk of a run is given back, with the bytes it has on disk.
    void givenBack(int chunk);
    // The chunk's bytes are not the file's: it is missing again, with nothing on disk. Returns
    // who wrote them (a source, NoSource or MixedSources).
    int drop(int chunk);
    // Who wrote the chunk's bytes: a source, NoSource or MixedSources.
    int writer(int chunk) const;
    // Bans a source that sent wrong bytes; bytes it left in chunks not yet whole go too.
    void ban(int source);
    // Every chunk is missing again, written by no one.
    void clear();

private:
    int& writerOf(int chunk);

    Transfer& m_transfer;
    // Of each chunk, the source whose bytes are in it. Sized on first use.
    std::vector<int> m_writers;
};

} // namespace gnutella
