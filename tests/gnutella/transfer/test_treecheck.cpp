// SPDX-License-Identifier: GPL-3.0-or-later
// When a download wants its file's Tiger tree: only while a tree can still judge chunks before
// they are whole, so a song that comes in one run is not hashed twice over for nothing.

#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/transfer/treecheck.h"

#include <gtest/gtest.h>

namespace {

using namespace gnutella;

TEST(TreeChecks, ATreeIsWantedOnlyWhileChunksAreLeftToFetch)
{
    const QByteArray data(int(4 * Transfer::ChunkSize), 'x');
    TigerTree tiger;
    tiger.add(data);
    const QByteArray thex = ThexTree::of(tiger, data.size(), 64 * 1024).encode();
    constexpr auto M = Chunk::Missing, F = Chunk::Fetching, H = Chunk::Held;
    struct Case {
        const char* what;
        std::vector<Chunk::State> chunks;
        bool treeHeld;
        bool wanted;
        bool fetched; // the source is asked for the tree
    };
    const Case cases[] = {
        {"nothing fetched yet", {M, M, M, M}, false, true, true},
        {"the first run held, the rest to fetch", {H, M, M, M}, false, true, true},
        {"one run on its way for the whole file", {F, F, F, F}, false, false, false},
        {"the last chunks on their way", {H, H, F, F}, false, false, false},
        {"every chunk held", {H, H, H, H}, false, false, false},
        {"a tree held: the chunks on their way are judged", {H, H, F, F}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
        t.size = data.size();
        t.tigerRoot = tiger.root();
        t.clearChunks();
        t.chunks = c.chunks;
        TransferSource source{HostAddress{(127u << 24) | 1u, 6346}, 1, QStringLiteral("song.mp3")};
        source.thexUri = "/uri-res/N2X?urn:sha1:X;" + tiger.root().toHex();
        t.sources = {source};
        TreeCheck check;
        ASSERT_TRUE(!c.treeHeld || check.take(t, thex));
        EXPECT_EQ(check.wanted(t), c.wanted);
        EXPECT_EQ(!check.toFetch(t, t.sources[0]).isEmpty(), c.fetched);
    }
}

} // namespace
