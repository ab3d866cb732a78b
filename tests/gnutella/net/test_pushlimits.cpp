#include "gnutella/net/pushlimits.h"

#include <gtest/gtest.h>

namespace {

using namespace gnutella;

constexpr uint32_t kRequester = (203u << 24) | (113u << 8) | 5u;

// Pushes of requester, each to a port of its own from firstPort, one every stepMs from at; each
// connection gets through and ends at once, used or not as told. How many were answered.
int Answered(PushLimits& limits, uint32_t requester, int pushes, qint64 at, qint64 stepMs = 0,
             bool used = false, quint16 firstPort = 6346)
{
    int answered = 0;
    for (int i = 0; i < pushes; ++i) {
        const qint64 now = at + i * stepMs;
        const auto push = limits.take(requester, quint16(firstPort + i), now);
        if (!push)
            continue;
        ++answered;
        limits.connected(*push);
        if (used)
            limits.used(*push, now);
        limits.closed(*push);
    }
    return answered;
}

TEST(PushLimits, AFewPushesAMinuteAndFewerForOneAddress)
{
    PushLimits limits;
    EXPECT_EQ(Answered(limits, kRequester, 10, 0), PushLimits::MostPerRequester);
    // Other addresses share what is left of the minute.
    int others = 0;
    for (uint32_t other = 1; other <= 10; ++other)
        others += Answered(limits, kRequester + other, 10, 1000);
    EXPECT_EQ(others, PushLimits::MostPerWindow - PushLimits::MostPerRequester);
    EXPECT_EQ(Answered(limits, kRequester, 1, PushLimits::WindowMilliseconds - 1, 0, false, 7000), 0);
    EXPECT_EQ(Answered(limits, kRequester, 10, PushLimits::WindowMilliseconds, 0, false, 7000),
              PushLimits::MostPerRequester)
        << "the next minute";
}

TEST(PushLimits, OneConnectionToATargetEveryFewSeconds)
{
    PushLimits limits;
    const auto once = [&](quint16 port, qint64 at) {
        return Answered(limits, kRequester, 1, at, 0, false, port);
    };
    EXPECT_EQ(once(6346, 0), 1);
    EXPECT_EQ(once(6346, PushLimits::RepeatMilliseconds - 1), 0);
    EXPECT_EQ(once(6346, PushLimits::RepeatMilliseconds), 1);
}

TEST(PushLimits, AFewConnectionsOutAtOnce)
{
    PushLimits limits;
    // Connecting, from many addresses: the engine's few at once.
    std::vector<PushLimits::Push> connecting;
    for (uint32_t r = 0; r < 2 * PushLimits::MostConnecting; ++r)
        if (const auto push = limits.take(kRequester + r, 6346, 0))
            connecting.push_back(*push);
    ASSERT_EQ(connecting.size(), size_t(PushLimits::MostConnecting));
    limits.failed(connecting.back());
    EXPECT_TRUE(limits.take(kRequester + 100, 6346, 0)) << "one gave up: room for another";

    // Through and open, used, for one address: a few at once however they are used.
    PushLimits one;
    std::vector<PushLimits::Push> open;
    for (quint16 port = 6346; port < 6356; ++port)
        if (const auto push = one.take(kRequester, port, 0)) {
            one.connected(*push);
            one.used(*push, 0);
            open.push_back(*push);
        }
    ASSERT_EQ(open.size(), size_t(PushLimits::MostOpenPerRequester));
    one.closed(open.front());
    EXPECT_TRUE(one.take(kRequester, 7000, 0)) << "one ended: room for another";
}

TEST(PushLimits, UsedPushesComeOffTheMinutesLimits)
{
    PushLimits limits;
    // A requester that asks a file on each connection, one after another, to one port.
    int answered = 0;
    for (int i = 0; i < 13; ++i)
        answered += Answered(limits, kRequester, 1, i * 100, 0, true);
    EXPECT_EQ(answered, 13);
    EXPECT_EQ(Answered(limits, kRequester, 10, 2000), PushLimits::MostPerRequester)
        << "unused pushes still meet the limits";
}

} // namespace
