// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/transfer.h"

#include <algorithm>

namespace gnutella {

bool SameHost(const TransferSource& a, const TransferSource& b)
{
    // Firewalled hosts may share an address (none, or a private one): their GUIDs tell them apart.
    if (a.serventGuid.size() == 16 && b.serventGuid.size() == 16)
        return a.serventGuid == b.serventGuid;
    return a.address == b.address;
}

int64_t Transfer::received() const
{
    int64_t bytes = 0;
    for (int c = 0; c < int(chunks.size()); ++c)
        bytes += chunks[size_t(c)] == Chunk::Held ? chunkLength(c) : filled[size_t(c)];
    return bytes;
}

void Transfer::clearChunks()
{
    // chunkCount rounds up, so a size of 0 gives no chunks, and then allHeld is true and
    // anyMissing false.
    chunks.assign(size_t(chunkCount()), Chunk::Missing);
    filled.assign(chunks.size(), 0);
}

bool Transfer::allHeld() const
{
    return std::all_of(chunks.begin(), chunks.end(), [](Chunk::State c) { return c == Chunk::Held; });
}

bool Transfer::anyMissing() const
{
    return std::find(chunks.begin(), chunks.end(), Chunk::Missing) != chunks.end();
}

void Transfer::addSource(const TransferSource& source)
{
    // A full list or a host already kept drops the new source; the entry kept first stays.
    if (int(sources.size()) < MostSources &&
        std::none_of(sources.begin(), sources.end(),
                     [&](const TransferSource& s) { return SameHost(s, source); }))
        sources.push_back(source);
}

} // namespace gnutella
