// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/tiger.h"

#include <QByteArray>
#include <QList>
#include <vector>

namespace gnutella {

// The Tiger tree hash of some bytes, as THEX defines it: each 1024-byte block is a leaf,
// hashed with Tiger after a 0x00 byte; each pair of nodes is hashed after a 0x01 byte; a node
// left without a partner goes up a level unchanged. Empty input has one leaf, the hash of the
// 0x00 byte alone. Bytes may come in pieces of any size; whole blocks within a piece are hashed
// where they lie.
class TigerTree final {
public:
    static constexpr qsizetype BlockSize = 1024;
    static constexpr qsizetype HashSize = Tiger::DigestSize;

    void add(const char* data, qsizetype size);
    void add(const QByteArray& data) { add(data.constData(), data.size()); }

    // The root of what was added.
    QByteArray root() const;
    // The nodes of the level at which each covers span bytes (1024 times a power of two), in
    // order: each span of the file can be checked against one of them.
    QList<QByteArray> row(qsizetype span) const;

    static QByteArray rootOf(const QByteArray& data);
    // The node above two others.
    static QByteArray parentOf(const QByteArray& left, const QByteArray& right);

private:
    using Node = Tiger::Digest;
    std::vector<Node> level(qsizetype span) const;

    std::vector<Node> m_leaves;
    std::array<char, BlockSize> m_block; // the bytes of the leaf being filled
    qsizetype m_blockSize = 0;
    qsizetype m_bytes = 0;
};

} // namespace gnutella
