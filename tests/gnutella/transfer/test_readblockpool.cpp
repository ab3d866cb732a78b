// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/readblockpool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace gnutella;

constexpr qsizetype kBlock = 256 * 1024;

// Reads into a block as the download worker does: through data(), then shares it.
QByteArray Fill(QByteArray& block, char value)
{
    std::fill(block.data(), block.data() + block.size(), value);
    return block;
}

// Bytes handed on stay as they were read for as long as anybody holds them: a block still held
// is never read into again, and one let go of is read into again rather than a new one taken.
TEST(ReadBlockPool, ABlockStillHeldIsNeverReadIntoAgain)
{
    ReadBlockPool pool(3, kBlock);
    QByteArray* first = pool.take(kBlock);
    ASSERT_NE(first, nullptr);
    QByteArray held = Fill(*first, 'a');
    const char* heldAt = held.constData();

    QByteArray* second = pool.take(1000);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->constData(), heldAt);
    EXPECT_EQ(second->size(), 1000);
    Fill(*second, 'b'); // not held by anybody: the next take may hand it out again
    EXPECT_EQ(held, QByteArray(kBlock, 'a'));

    // Let go of on a hasher's thread after it read the bytes.
    std::thread hasher([copy = std::move(held)]() mutable {
        EXPECT_EQ(copy.count('a'), kBlock);
        copy = QByteArray();
    });
    hasher.join();
    QByteArray* again = pool.take(kBlock);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->constData(), heldAt);
    EXPECT_EQ(pool.kept(), 2);
}

// The pool keeps at most its number of blocks; when all of them are held it hands out none, and
// no read may take more than a block holds.
TEST(ReadBlockPool, StaysBounded)
{
    struct Case {
        const char* what;
        int most;
        int held; // blocks taken and still shared before the last take
        qsizetype size;
        bool given;
    };
    const Case cases[] = {
        {"a free place", 4, 3, kBlock, true},
        {"every block held", 4, 4, kBlock, false},
        {"a pool of one, held", 1, 1, 10, false},
        {"more than a block", 4, 0, kBlock + 1, false},
        {"nothing", 4, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadBlockPool pool(c.most, kBlock);
        std::vector<QByteArray> holders;
        for (int i = 0; i < c.held; ++i) {
            QByteArray* block = pool.take(kBlock);
            ASSERT_NE(block, nullptr);
            holders.push_back(Fill(*block, char('0' + i)));
        }
        QByteArray* last = pool.take(c.size);
        EXPECT_EQ(last != nullptr, c.given);
        EXPECT_LE(pool.kept(), c.most);
        for (int i = 0; i < c.held; ++i)
            EXPECT_EQ(holders[size_t(i)], QByteArray(kBlock, char('0' + i)));
    }
}

} // namespace
