// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/diskcalls.h"
#include "gnutella/transfer/finalcheck.h"
#include "gnutella/transfer/transfer.h"
#include "support/patternbytes.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

namespace {

using namespace gnutella;

// The network thread hands every written block to the hashing threads and holds its downloads
// back while they lag far behind. A writer that was held back is told as soon as the hashers are
// half way through what they had, so they never run dry meanwhile; one that never waited is not
// woken by the hashers' progress.
TEST(FinalCheck, WritersHeldBackAreToldOnceTheHashersCatchUp)
{
    TestFolder folder;
    DiskCalls disk;
    FinalCheck check(disk);
    int told = 0;
    QObject::connect(&check, &FinalCheck::caughtUp, [&] { ++told; });
    Transfer t;
    t.id = 3;
    t.size = qint64(1) << 40;
    t.partialPath = folder.file(QStringLiteral("big.part"));
    const QByteArray block = PatternBytes(Transfer::ChunkSize, 5);

    // Not waited for: a backlog that is worked off tells nobody.
    qint64 offset = 0;
    for (; offset < 6 * 1024 * 1024; offset += block.size())
        check.wrote(t, offset, block, true);
    // Each hasher answers for a chunk of its share after the writes handed to it before.
    int rooted = 0;
    QObject::connect(&check, &FinalCheck::chunkRooted, [&] { ++rooted; });
    check.askRoot(t, 0, 1);
    check.askRoot(t, 1, 2);
    waitUntil([&] { return rooted == 2; });
    ASSERT_EQ(rooted, 2);
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(check.behind());

    // Written faster than hashed until writers must wait, however fast the hashers are.
    const qint64 most = offset + qint64(1024) * 1024 * 1024;
    while (!check.behind() && offset < most) {
        check.wrote(t, offset, block, true);
        offset += block.size();
    }
    ASSERT_TRUE(check.behind());
    waitUntil([&] { return told > 0; });
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(check.behind());
    check.forget(t.id);
}

} // namespace
