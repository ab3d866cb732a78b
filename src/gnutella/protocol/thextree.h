// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

namespace gnutella {

class TigerTree;

// A file's Tiger tree as THEX serves it: a DIME message of two records, an XML description
// (file size, segment size 1024, Tiger with 24-byte nodes, the depth served) and the nodes,
// breadth first from the root, of the top levels of the tree. The deepest level served is the
// row each of whose nodes covers span() bytes of the file.
struct ThexTree {
    int64_t fileSize = 0;
    QList<QList<QByteArray>> levels; // levels[0] holds the root alone

    // The top levels of a file's tree: at most depth levels, the deepest covering spans of at
    // least minSpan bytes each (so the tree stays small).
    static ThexTree of(const TigerTree& tree, int64_t fileSize, int64_t minSpan, int depth = 10);

    QByteArray root() const { return levels.isEmpty() ? QByteArray() : levels.front().value(0); }
    // The bytes of the file that one node of the deepest level covers.
    int64_t span() const;
    // The deepest level's nodes.
    QList<QByteArray> row() const { return levels.isEmpty() ? QList<QByteArray>() : levels.back(); }
    // The root of each piece of the file piece bytes long (the last one may be short), made from
    // the deepest level; nothing unless piece is span() times a power of two.
    QList<QByteArray> rootsOf(int64_t piece) const;

    QByteArray encode() const;
    // Nothing unless the message holds both records, its XML names a Tiger tree of 24-byte
    // nodes over 1024-byte segments, the nodes fill the levels the file size gives, and each
    // node is the hash of the two below it.
    static std::optional<ThexTree> decode(const QByteArray& dime);

    static constexpr int MaxDepth = 20;
    static constexpr qsizetype MaxBytes = 2 * 1024 * 1024;
    static constexpr int64_t MaxFileSize = int64_t(1) << 50;
};

} // namespace gnutella
