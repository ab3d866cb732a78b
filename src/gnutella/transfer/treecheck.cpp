// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/treecheck.h"

#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"

#include <algorithm>

namespace gnutella {

namespace {
// Trees asked for in one download, each from another source.
constexpr int kMostTreeTries = 3;
// Requests for one source's tree: a request sent as the source closes the connection is lost.
constexpr int kTreeAsksPerSource = 2;
} // namespace

bool TreeCheck::wanted(const Transfer& transfer) const
{
    if (transfer.tigerRoot.size() != TigerTree::HashSize)
        return false;
    // A tree asked for only once every chunk is on its way would come too late to spare a refetch.
    return ready() ||
           (m_tries < kMostTreeTries && transfer.anyMissing() &&
            std::any_of(transfer.sources.begin(), transfer.sources.end(),
                        [](const TransferSource& s) { return !s.thexUri.isEmpty() && !s.banned; }));
}

QByteArray TreeCheck::toFetch(const Transfer& transfer, TransferSource& source)
{
    if (ready() || transfer.tigerRoot.size() != TigerTree::HashSize || source.thexUri.isEmpty() ||
        source.treeAsks >= kTreeAsksPerSource || m_tries >= kMostTreeTries || !transfer.anyMissing())
        return {};
    ++source.treeAsks;
    return source.thexUri;
}

void TreeCheck::arrived(TransferSource& source)
{
    source.treeAsks = kTreeAsksPerSource;
    ++m_tries;
}

bool TreeCheck::take(const Transfer& transfer, const QByteArray& thex)
{
    if (ready())
        return false;
    // Only the tree of the root a hit gave, of a file of this size, fine enough to check each
    // chunk on its own.
    const auto tree = ThexTree::decode(thex);
    if (!tree || transfer.tigerRoot.isEmpty() || tree->root() != transfer.tigerRoot ||
        tree->fileSize != transfer.size)
        return false;
    const QList<QByteArray> roots = tree->rootsOf(Transfer::ChunkSize);
    if (roots.size() != transfer.chunkCount())
        return false;
    m_roots.assign(roots.begin(), roots.end());
    return true;
}

quint32 TreeCheck::ask(const Transfer& transfer, int chunk)
{
    if (m_hashed.size() != size_t(transfer.chunkCount()))
        m_hashed.assign(size_t(transfer.chunkCount()), Hashed{});
    m_hashed[size_t(chunk)] = {++m_lastTicket, false, {}};
    return m_lastTicket;
}

bool TreeCheck::unasked(int chunk) const
{
    return size_t(chunk) >= m_hashed.size() ||
           (m_hashed[size_t(chunk)].awaited == 0 && !m_hashed[size_t(chunk)].answered);
}

bool TreeCheck::awaiting(int chunk) const
{
    return size_t(chunk) < m_hashed.size() && m_hashed[size_t(chunk)].awaited != 0;
}

void TreeCheck::forget(int chunk)
{
    if (size_t(chunk) < m_hashed.size())
        m_hashed[size_t(chunk)] = {};
}

bool TreeCheck::answer(int chunk, quint32 ticket, const QByteArray& root)
{
    if (size_t(chunk) >= m_hashed.size() || m_hashed[size_t(chunk)].awaited != ticket)
        return false;
    m_hashed[size_t(chunk)] = {0, true, root};
    return true;
}

TreeCheck::Verdict TreeCheck::judge(int chunk) const
{
    if (!ready() || size_t(chunk) >= m_hashed.size() || !m_hashed[size_t(chunk)].answered)
        return Verdict::Unknown;
    const QByteArray& root = m_hashed[size_t(chunk)].root;
    if (root.isEmpty())
        return Verdict::Good; // not judged here: the final check reads the file again
    return root == m_roots[size_t(chunk)] ? Verdict::Good : Verdict::Wrong;
}

} // namespace gnutella
