#include "gnutella/protocol/tigertree.h"

#include <gcrypt.h>

#include <algorithm>

namespace gnutella {

namespace {

QByteArray tiger(char prefix, const char* a, qsizetype aSize, const char* b = nullptr, qsizetype bSize = 0)
{
    // libgcrypt wants its version checked once before first use.
    static const bool ready = gcry_check_version(nullptr) != nullptr;
    (void)ready;
    gcry_buffer_t parts[3] = {};
    parts[0].data = &prefix;
    parts[0].size = parts[0].len = 1;
    parts[1].data = const_cast<char*>(a);
    parts[1].size = parts[1].len = size_t(aSize);
    parts[2].data = const_cast<char*>(b);
    parts[2].size = parts[2].len = size_t(bSize);
    QByteArray digest(TigerTree::HashSize, '\0');
    gcry_md_hash_buffers(GCRY_MD_TIGER1, 0, digest.data(), parts, b ? 3 : 2);
    return digest;
}

// One level up: pairs hashed together, an odd last node carried.
std::vector<QByteArray> parents(const std::vector<QByteArray>& nodes)
{
    std::vector<QByteArray> up;
    up.reserve((nodes.size() + 1) / 2);
    for (size_t i = 0; i + 1 < nodes.size(); i += 2)
        up.push_back(tiger('\1', nodes[i].constData(), nodes[i].size(), nodes[i + 1].constData(),
                           nodes[i + 1].size()));
    if (nodes.size() % 2)
        up.push_back(nodes.back());
    return up;
}

} // namespace

void TigerTree::addLeaf(const char* data, qsizetype size)
{
    m_leaves.push_back(tiger('\0', data, size));
}

void TigerTree::add(const char* data, qsizetype size)
{
    m_bytes += size;
    if (!m_block.isEmpty()) {
        const qsizetype take = std::min(size, BlockSize - m_block.size());
        m_block.append(data, take);
        data += take;
        size -= take;
        if (m_block.size() < BlockSize)
            return;
        addLeaf(m_block.constData(), m_block.size());
        m_block.clear();
    }
    for (; size >= BlockSize; data += BlockSize, size -= BlockSize)
        addLeaf(data, BlockSize);
    m_block.append(data, size);
}

QList<QByteArray> TigerTree::row(qsizetype span) const
{
    std::vector<QByteArray> nodes = m_leaves;
    if (!m_block.isEmpty() || m_bytes == 0)
        nodes.push_back(tiger('\0', m_block.constData(), m_block.size()));
    for (qsizetype covered = BlockSize; covered < span && nodes.size() > 1; covered *= 2)
        nodes = parents(nodes);
    return QList<QByteArray>(nodes.begin(), nodes.end());
}

QByteArray TigerTree::root() const
{
    QList<QByteArray> top = row(BlockSize);
    std::vector<QByteArray> nodes(top.begin(), top.end());
    while (nodes.size() > 1)
        nodes = parents(nodes);
    return nodes.front();
}

QByteArray TigerTree::parentOf(const QByteArray& left, const QByteArray& right)
{
    return tiger('\1', left.constData(), left.size(), right.constData(), right.size());
}

QByteArray TigerTree::rootOf(const QByteArray& data)
{
    TigerTree tree;
    tree.add(data);
    return tree.root();
}

} // namespace gnutella
