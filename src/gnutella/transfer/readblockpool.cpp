// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/readblockpool.h"

#include <atomic>

namespace gnutella {

ReadBlockPool::ReadBlockPool(int most, qsizetype blockSize) : m_most(most), m_blockSize(blockSize)
{
    // A block taken stays where it is while more are added.
    m_blocks.reserve(size_t(most));
}

QByteArray* ReadBlockPool::take(qsizetype size)
{
    if (size <= 0 || size > m_blockSize)
        return nullptr;
    for (QByteArray& block : m_blocks)
        if (block.isDetached()) {
            // The last other holder let go on its own thread: what it read of the block comes
            // before what is written into it now.
            std::atomic_thread_fence(std::memory_order_acquire);
            block.resize(size);
            return &block;
        }
    if (kept() >= m_most)
        return nullptr;
    QByteArray& block = m_blocks.emplace_back();
    block.reserve(m_blockSize);
    block.resize(size);
    return &block;
}

} // namespace gnutella
