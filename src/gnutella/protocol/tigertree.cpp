#include "gnutella/protocol/tigertree.h"

#include <algorithm>
#include <cstring>

namespace gnutella {

namespace {

using Node = Tiger::Digest;

Node parent(const Node& left, const Node& right)
{
    char pair[2 * Tiger::DigestSize];
    std::memcpy(pair, left.data(), left.size());
    std::memcpy(pair + left.size(), right.data(), right.size());
    return Tiger::of('\1', pair, sizeof pair);
}

// One level up: pairs hashed together, an odd last node carried.
std::vector<Node> parents(const std::vector<Node>& nodes)
{
    std::vector<Node> up;
    up.reserve((nodes.size() + 1) / 2);
    for (size_t i = 0; i + 1 < nodes.size(); i += 2)
        up.push_back(parent(nodes[i], nodes[i + 1]));
    if (nodes.size() % 2)
        up.push_back(nodes.back());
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
    for (; size >= BlockSize; data += BlockSize, size -= BlockSize)
        m_leaves.push_back(Tiger::of('\0', data, BlockSize));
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
