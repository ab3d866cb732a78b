// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/chunkledger.h"

#include <algorithm>

namespace gnutella {

std::pair<int, int> ChunkLedger::claimRun(int most, int workers)
{
    // Lowest missing chunks first, so the file fills from its start; no worker claims more than
    // its share of what is missing, so none is left waiting at the end.
    auto& chunks = m_transfer.chunks;
    const auto first = std::find(chunks.begin(), chunks.end(), Chunk::Missing);
    if (first == chunks.end())
        return {-1, 0};
    const auto missing = std::count(first, chunks.end(), Chunk::Missing);
    most = int(std::clamp<qint64>(missing / std::max<qint64>(qint64(workers), 1), 1, most));
    int count = 0;
    for (auto c = first; c != chunks.end() && *c == Chunk::Missing && count < most; ++c, ++count)
        *c = Chunk::Fetching;
    return {int(first - chunks.begin()), count};
}

bool ChunkLedger::anyMissing() const
{
    return m_transfer.anyMissing();
}

int64_t ChunkLedger::resumeAt(int chunk) const
{
    return std::min(m_transfer.filled[size_t(chunk)], m_transfer.chunkLength(chunk) - 1);
}

void ChunkLedger::wrote(int source, int64_t offset, qint64 length)
{
    // Bytes of chunks still being fetched count as received, so progress moves within a chunk.
    for (int64_t at = offset; at < offset + length;) {
        const auto chunk = size_t(at / Transfer::ChunkSize);
        const int64_t upTo = std::min<int64_t>(offset + length, int64_t(chunk + 1) * Transfer::ChunkSize);
        int& from = writerOf(int(chunk));
        if (m_transfer.filled[chunk] == 0)
            from = source;
        else if (from != source)
            from = MixedSources;
        m_transfer.filled[chunk] =
            std::max(m_transfer.filled[chunk], upTo - int64_t(chunk) * Transfer::ChunkSize);
        at = upTo;
    }
}

void ChunkLedger::held(int chunk)
{
    m_transfer.chunks[size_t(chunk)] = Chunk::Held;
    m_transfer.filled[size_t(chunk)] = 0;
}

void ChunkLedger::givenBack(int chunk)
{
    m_transfer.chunks[size_t(chunk)] = Chunk::Missing;
}

int ChunkLedger::drop(int chunk)
{
    m_transfer.chunks[size_t(chunk)] = Chunk::Missing;
    m_transfer.filled[size_t(chunk)] = 0;
    return std::exchange(writerOf(chunk), NoSource);
}

int ChunkLedger::writer(int chunk) const
{
    return size_t(chunk) < m_writers.size() ? m_writers[size_t(chunk)] : NoSource;
}

void ChunkLedger::ban(int source)
{
    Transfer& t = m_transfer;
    t.sources[size_t(source)].banned = true;
    for (int c = 0; c < t.chunkCount(); ++c) {
        int& from = writerOf(c);
        if (t.chunks[size_t(c)] == Chunk::Missing && (from == source || from == MixedSources)) {
            t.filled[size_t(c)] = 0;
            from = NoSource;
        }
    }
}

void ChunkLedger::clear()
{
    m_transfer.clearChunks();
    m_writers.clear();
}

int& ChunkLedger::writerOf(int chunk)
{
    if (m_writers.size() != m_transfer.chunks.size())
        m_writers.assign(m_transfer.chunks.size(), NoSource);
    return m_writers[size_t(chunk)];
}

} // namespace gnutella
