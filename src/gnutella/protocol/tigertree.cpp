// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/tigertree.h"

#include <algorithm>
#include <cstring>

namespace gnutella {

namespace {

using Node = Tiger::Digest;

// One level up: pairs hashed together, an odd last node carried. The nodes lie one after another,
// so each pair is 48 bytes in place.
std::vector<Node> parents(const std::vector<Node>& nodes)
{
    static_assert(sizeof(Node) == Tiger::DigestSize);
    std::vector<Node> up((nodes.size() + 1) / 2);
    Tiger::ofEach('\1', nodes.front().data(), 2 * Tiger::DigestSize, qsizetype(nodes.size() / 2), up.data());
    if (nodes.size() % 2)
        up.back() = nodes.back();
    return up;
}

QByteArray bytesOf(const Node& node)
{
    return QByteArray(node.data(), qsizetype(node.size()));
}

} // namespace

void TigerTree::add(const char* data, qsizetype size)
{
    m_bytes += size;
    if (m_blockSize > 0) {
        const qsizetype take = std::min(size, BlockSize - m_blockSize);
        std::memcpy(m_block.data() + m_blockSize, data, size_t(take));
        m_blockSize += take;
        data += take;
        size -= take;
        if (m_blockSize < BlockSize)
            return;
        m_leaves.push_back(Tiger::of('\0', m_block.data(), BlockSize));
        m_blockSize = 0;
    }
    const qsizetype whole = size / BlockSize;
    const size_t first = m_leaves.size();
    m_leaves.resize(first + size_t(whole));
    Tiger::ofEach('\0', data, BlockSize, whole, m_leaves.data() + first);
    data += whole * BlockSize;
    size -= whole * BlockSize;
    std::memcpy(m_block.data(), data, size_t(size));
    m_blockSize = size;
}

std::vector<TigerTree::Node> TigerTree::level(qsizetype span) const
{
    std::vector<Node> nodes = m_leaves;
    if (m_blockSize > 0 || m_bytes == 0)
        nodes.push_back(Tiger::of('\0', m_block.data(), m_blockSize));
    for (qsizetype covered = BlockSize; covered < span && nodes.size() > 1; covered *= 2)
        nodes = parents(nodes);
    return nodes;
}

QList<QByteArray> TigerTree::row(qsizetype span) const
{
    QList<QByteArray> row;
    for (const Node& node : level(span))
        row.append(bytesOf(node));
    return row;
}

QByteArray TigerTree::root() const
{
    std::vector<Node> nodes = level(BlockSize);
    while (nodes.size() > 1)
        nodes = parents(nodes);
    return bytesOf(nodes.front());
}

QByteArray TigerTree::parentOf(const QByteArray& left, const QByteArray& right)
{
    QByteArray pair = left + right;
    const Node node = Tiger::of('\1', pair.constData(), pair.size());
    return bytesOf(node);
}

QByteArray TigerTree::rootOf(const QByteArray& data)
{
    TigerTree tree;
    tree.add(data);
    return tree.root();
}

} // namespace gnutella
