// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/ratelimiter.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using gnutella::RateLimiter;

// The limiter reads its clock only through this lambda, so each test moves time by changing now,
// and each transfer is known only by the address of one element of transfers.
struct RateLimiterTest : ::testing::Test {
    qint64 now = 1000;
    RateLimiter limiter{[this] { return now; }};
    // Stand-ins for the transfers, by their addresses.
    int transfers[20] = {};
};

TEST_F(RateLimiterTest, WithoutARateEverythingGoesAtOnce)
{
    limiter.join(&transfers[0]);
    EXPECT_EQ(limiter.grant(&transfers[0], 1 << 20), 1 << 20);
    EXPECT_EQ(limiter.retryMs(), 0);
}

TEST_F(RateLimiterTest, TheBucketHoldsAQuarterSecondAndGrantsOnlyWholeShares)
{
    const void* one = &transfers[0];
    limiter.setRate(100 * 1024);
    limiter.join(one);
    now += 10000; // a long pause is not saved up beyond the bucket
    // At 100 KiB/s a quarter-second bucket holds 25 KiB, so after 10 s idle a 1 MiB request still
    // gets only 25 * 1024 bytes.
    EXPECT_EQ(limiter.grant(one, 1 << 20), 25 * 1024);
    EXPECT_EQ(limiter.grant(one, 1), 0);
    // The empty bucket regains a 25 KiB share at 100 KiB/s in 250 ms.
    EXPECT_EQ(limiter.retryMs(), 250) << "until a whole share is back";
    now += 100;
    EXPECT_EQ(limiter.grant(one, 64 * 1024), 0) << "a part of a share is not handed out";
    // 100 ms restored only 10 KiB, less than a share, so 150 ms of the 250 remain.
    EXPECT_EQ(limiter.retryMs(), 150);
    now += 150;
    EXPECT_EQ(limiter.grant(one, 64 * 1024), 25 * 1024);
    now += 50;
    // 50 ms restored 5 KiB, which covers a 1000-byte request although it is under a whole share.
    EXPECT_EQ(limiter.grant(one, 1000), 1000) << "the end of a file needs less than a share";
}

// Over a long run the bytes granted follow the rate, however often the transfers ask, and each
// gets as much as the others although the same one always asks first.
TEST_F(RateLimiterTest, TransfersShareTheRateEvenly)
{
    struct Case {
        qint64 rate;
        int users;
        int pollMs;
    };
    for (const Case& c : {Case{200 * 1024, 1, 7}, Case{200 * 1024, 3, 5}, Case{8 * 1024, 4, 20},
                          Case{10 * 1024 * 1024, 20, 1}}) {
        RateLimiter shared{[this] { return now; }};
        shared.setRate(c.rate);
        for (int u = 0; u < c.users; ++u)
            shared.join(&transfers[u]);
        std::vector<qint64> got(size_t(c.users), 0);
        const qint64 start = now;
        // Twenty simulated seconds in which each user asks for 64 KiB every pollMs, always in the
        // same order.
        for (; now - start < 20000; now += c.pollMs)
            for (int u = 0; u < c.users; ++u)
                got[size_t(u)] += shared.grant(&transfers[u], 64 * 1024);
        qint64 total = 0;
        for (qint64 bytes : got)
            total += bytes;
        const double expected = double(c.rate) * 20;
        // The upper bound allows the full bucket at the start on top of the rate: for 200 KiB/s
        // that is 4000 KiB plus 50 KiB.
        EXPECT_LE(double(total), expected + double(c.rate) / 4) << c.rate << " " << c.users;
        EXPECT_GE(double(total), expected * 0.97) << c.rate << " " << c.users;
        // Each user must be within 2% of the total away from an equal split.
        for (qint64 bytes : got)
            EXPECT_NEAR(double(bytes), double(total) / c.users, double(total) * 0.02)
                << c.rate << " " << c.users;
    }
}

TEST_F(RateLimiterTest, ALeaverNeitherHoldsUpTheLineNorNarrowsTheShares)
{
    const void* a = &transfers[0];
    const void* b = &transfers[1];
    limiter.setRate(400 * 1024);
    limiter.join(a);
    limiter.join(b);
    now += 1000;
    // 400 KiB/s gives a 100 KiB bucket, and two users split it into 50 KiB shares, so two grants
    // empty it.
    EXPECT_EQ(limiter.grant(a, 1 << 20), 50 * 1024);
    EXPECT_EQ(limiter.grant(a, 1 << 20), 50 * 1024);
    EXPECT_EQ(limiter.grant(a, 1 << 20), 0) << "empty: a waits in line";
    now += 1000;
    // The bucket has refilled, yet b is refused because a asked first and waits ahead of it.
    EXPECT_EQ(limiter.grant(b, 1 << 20), 0) << "a is first in line";
    limiter.leave(a);
    limiter.leave(a); // twice does no harm
    EXPECT_EQ(limiter.users(), 1);
    // With b alone, its share is the whole 100 KiB bucket.
    EXPECT_EQ(limiter.grant(b, 1 << 20), 100 * 1024);
}

} // namespace
