#include "gnutella/transfer/treecheck.h"

#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/transfer/chunkledger.h"
#include "gnutella/transfer/partialfile.h"

namespace gnutella {

namespace {
// Trees asked for in one download, each from another source.
constexpr int kMostTreeTries = 3;
// Requests for one source's tree: a request sent as the source closes the connection is lost.
constexpr int kTreeAsksPerSource = 2;
} // namespace

QByteArray TreeCheck::toFetch(const Transfer& transfer, TransferSource& source)
{
    if (ready() || transfer.tigerRoot.size() != TigerTree::HashSize || source.thexUri.isEmpty() ||
        source.treeAsks >= kTreeAsksPerSource || m_tries >= kMostTreeTries || transfer.allHeld())
        return {};
    ++source.treeAsks;
    return source.thexUri;
}

void TreeCheck::arrived(TransferSource& source)
{
    source.treeAsks = kTreeAsksPerSource;
    ++m_tries;
}

std::optional<int64_t> TreeCheck::take(const PartialFile& file, ChunkLedger& ledger, const Transfer& transfer,
                                       const QByteArray& thex)
{
    if (ready())
        return std::nullopt;
    // Only the tree of the root a hit gave, of a file of this size, fine enough to check each
    // chunk on its own.
    const auto tree = ThexTree::decode(thex);
    if (!tree || transfer.tigerRoot.isEmpty() || tree->root() != transfer.tigerRoot ||
        tree->fileSize != transfer.size)
        return std::nullopt;
    const QList<QByteArray> roots = tree->rootsOf(Transfer::ChunkSize);
    if (roots.size() != transfer.chunkCount())
        return std::nullopt;
    m_roots.assign(roots.begin(), roots.end());
    // The chunks that came before the tree.
    int64_t firstWrong = -1;
    for (int c = 0; c < transfer.chunkCount(); ++c) {
        if (transfer.chunks[size_t(c)] != Chunk::Held || isGood(file, transfer, c))
            continue;
        const int from = ledger.drop(c);
        if (from >= 0)
            ledger.ban(from);
        if (firstWrong < 0)
            firstWrong = int64_t(c) * Transfer::ChunkSize;
    }
    return firstWrong;
}

TreeCheck::Verdict TreeCheck::judge(const PartialFile& file, ChunkLedger& ledger, const Transfer& transfer,
                                    int source, int chunk) const
{
    if (isGood(file, transfer, chunk))
        return Verdict::Good;
    // Fetched again, by another source. A chunk made of more than one source's bytes blames none.
    if (ledger.drop(chunk) != source)
        return Verdict::Wrong;
    ledger.ban(source);
    return Verdict::SourceBanned;
}

bool TreeCheck::isGood(const PartialFile& file, const Transfer& transfer, int chunk) const
{
    if (!ready())
        return true;
    // Read back from the disk: what is checked is what the file holds.
    const auto bytes = file.read(int64_t(chunk) * Transfer::ChunkSize, transfer.chunkLength(chunk));
    if (!bytes)
        return true; // not judged here: the final check reads the file again
    return TigerTree::rootOf(*bytes) == m_roots[size_t(chunk)];
}

} // namespace gnutella
