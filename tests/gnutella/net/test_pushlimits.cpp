// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/pushlimits.h"

#include <gtest/gtest.h>

namespace {

using namespace gnutella;

constexpr uint32_t kRequester = (203u << 24) | (113u << 8) | 5u;

// Pushes naming requester, one every stepMs from at; each connection gets through and ends at
// once, served or not as told. How many were answered.
int Answered(PushLimits& limits, uint32_t requester, int pushes, qint64 at, qint64 stepMs = 0,
             bool served = false)
{
    int answered = 0;
    for (int i = 0; i < pushes; ++i) {
        const qint64 now = at + i * stepMs;
        const auto push = limits.take(requester, now);
        if (!push)
            continue;
        ++answered;
        limits.connected(*push);
        if (served)
            limits.served(*push, now);
        limits.closed(*push);
    }
    return answered;
}

TEST(PushLimits, AFewPushesAMinuteAndFewerForOneAddress)
{
    constexpr qint64 repeat = PushLimits::RepeatMilliseconds;
    PushLimits limits;
    // However many ports the pushes name, one connection to the address every few seconds.
    EXPECT_EQ(Answered(limits, kRequester, 10, 0), 1);
    EXPECT_EQ(Answered(limits, kRequester, 1, repeat - 1), 0);
    EXPECT_EQ(Answered(limits, kRequester, 10, repeat, repeat), PushLimits::MostPerRequester - 1)
        << "and a few a minute";
    // Other addresses share what is left of the minute.
    int others = 0;
    for (uint32_t other = 1; other <= 10; ++other)
        others += Answered(limits, kRequester + other, 10, 1000, repeat);
    EXPECT_EQ(others, PushLimits::MostPerWindow - PushLimits::MostPerRequester);
    EXPECT_EQ(Answered(limits, kRequester, 10, PushLimits::WindowMilliseconds, repeat),
              PushLimits::MostPerRequester)
        << "the next minute";
}

TEST(PushLimits, AFewConnectionsOutAtOnce)
{
    PushLimits limits;
    // Connecting, from many addresses: the engine's few at once.
    std::vector<PushLimits::Push> connecting;
    for (uint32_t r = 0; r < 2 * PushLimits::MostConnecting; ++r)
        if (const auto push = limits.take(kRequester + r, 0))
            connecting.push_back(*push);
    ASSERT_EQ(connecting.size(), size_t(PushLimits::MostConnecting));
    limits.failed(connecting.back());
    EXPECT_TRUE(limits.take(kRequester + 100, 0)) << "one gave up: room for another";

    // Through, open and served, for one address: a few at once however they are used.
    PushLimits one;
    std::vector<PushLimits::Push> open;
    for (int i = 0; i < 10; ++i)
        if (const auto push = one.take(kRequester, i)) {
            one.connected(*push);
            one.served(*push, i);
            open.push_back(*push);
        }
    ASSERT_EQ(open.size(), size_t(PushLimits::MostOpenPerRequester));
    one.closed(open.front());
    EXPECT_TRUE(one.take(kRequester, 10)) << "one ended: room for another";
}

TEST(PushLimits, ServedPushesComeOffTheLimitsOnlySoOftenAMinute)
{
    PushLimits limits;
    // A requester that takes a file on each connection, one after another: an album, a song a
    // push, is answered at once...
    EXPECT_EQ(Answered(limits, kRequester, 13, 0, 100, true), 13);
    // ...and one that takes a byte a push meets the limits after a few more.
    EXPECT_EQ(Answered(limits, kRequester, 10, 2000, PushLimits::RepeatMilliseconds, true),
              PushLimits::MostServedPerRequester - 13 + PushLimits::MostPerRequester);
    EXPECT_EQ(Answered(limits, kRequester + 1, 1, 3000, 0, true), 1) << "another address meanwhile";
    EXPECT_EQ(Answered(limits, kRequester, 13, PushLimits::WindowMilliseconds, 100, true), 13)
        << "the next minute";
}

TEST(PushLimits, APushServedInALaterMinuteLiftsOnlyTheRepeatLimit)
{
    // A downloader waiting in our upload queue takes its first bytes late.
    PushLimits limits;
    const auto queued = limits.take(kRequester, 0);
    ASSERT_TRUE(queued);
    limits.connected(*queued);
    const qint64 later = PushLimits::WindowMilliseconds + 1000;
    EXPECT_EQ(Answered(limits, kRequester, 1, later), 1);
    limits.served(*queued, later + 1);
    EXPECT_EQ(Answered(limits, kRequester, 1, later + 2), 1) << "answered at once";
    EXPECT_EQ(Answered(limits, kRequester, 10, later + 2 + PushLimits::RepeatMilliseconds,
                       PushLimits::RepeatMilliseconds),
              PushLimits::MostPerRequester - 2)
        << "nothing given back to a minute the push was not counted in";
}

} // namespace
