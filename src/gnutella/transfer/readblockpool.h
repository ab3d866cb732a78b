// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <vector>

namespace gnutella {

// A few read blocks a download worker reads its socket into, again and again, so that steady
// downloading touches the same pages rather than fresh ones from the heap each read. The bytes
// read are handed on shared (to the disk write and the hashers' threads); a block is read into
// again only once nobody else holds it any more.
class ReadBlockPool {
public:
    // most: blocks kept at most; blockSize: the most bytes one read takes.
    ReadBlockPool(int most, qsizetype blockSize);

    // A block of size bytes (at most the block size) that only the pool holds, to be filled
    // through data() and then shared; null when every block kept is still shared and no more
    // may be kept.
    QByteArray* take(qsizetype size);

    int kept() const { return int(m_blocks.size()); }

private:
    std::vector<QByteArray> m_blocks;
    const int m_most;
    const qsizetype m_blockSize;
};

} // namespace gnutella
