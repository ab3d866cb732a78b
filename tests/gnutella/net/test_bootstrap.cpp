// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/bootstrap.h"
#include "gnutella/net/clock.h"
#include "gnutella/net/roundschedule.h"
#include "gnutella/protocol/ggep.h"
#include "gnutella/protocol/messageheader.h"
#include "gnutella/protocol/pong.h"

#include "support/testhttpserver.h"
#include "support/waituntil.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using namespace gnutella;

TEST(Bootstrap, WebCacheAnswersOfBothVersions)
{
    HostCache cache;
    Bootstrap::ReadWebCacheAnswer("H|10.1.1.1:6346|3600\r\nH|10.1.1.2:6347|12|extra\n"
                                  "U|http://cache.example.org/gwc.php|100\r"
                                  "U|ftp://not.a.web.cache/|1\nI|pong|Cache 1.0|gnutella\n"
                                  "10.1.1.3:6348\nH|999.1.1.1:1|1\nH||\n\n",
                                  cache);
    const QList<HostAddress> hosts = cache.hosts(HostCache::Ultrapeers);
    ASSERT_EQ(hosts.size(), 3);
    EXPECT_EQ(hosts[0].text(), QStringLiteral("10.1.1.3:6348"));
    EXPECT_EQ(cache.webCaches(), QStringList{QStringLiteral("http://cache.example.org/gwc.php")});
}

TEST(Bootstrap, FailedHostsWaitLongerEachTimeAndWaitsThatRanOutAreForgottenWhenMany)
{
    constexpr qint64 minute = 60 * 1000;
    HostCache cache;
    const HostAddress host{(10u << 24) | 1, 6346};
    cache.add(HostCache::Ultrapeers, host);
    cache.failed(host, 0);
    EXPECT_FALSE(cache.next(minute - 1, {}));
    EXPECT_EQ(cache.next(minute, {}), host);
    cache.failed(host, minute);
    EXPECT_FALSE(cache.next(3 * minute - 1, {})) << "the second failure waits two minutes";
    EXPECT_EQ(cache.next(3 * minute, {}), host);

    // Many other hosts fail; once their waits have run out they make room, and with them the
    // first host's history goes: its next failure waits one minute again.
    for (quint32 other = 2; other < 2 + HostCache::MaxEntries; ++other)
        cache.failed(HostAddress{(10u << 24) | other, 6346}, 3 * minute);
    cache.failed(HostAddress{(11u << 24) | 1, 6346}, 5 * minute);
    cache.failed(host, 5 * minute);
    EXPECT_EQ(cache.next(6 * minute, {}), host);
}

TEST(Bootstrap, UdpPongsWithPackedHosts)
{
    HostCache cache;
    PongPayload pong;
    pong.ip = (10u << 24) | 9;
    pong.port = 4876;
    QByteArray packed = QByteArray::fromHex("0a000001" "ca18" "0a000002" "cb18" "00000000" "0000");
    pong.ggep = {{"IPP", packed}, {"UDPHC", {}}};
    const QByteArray datagram = Message{{NewGuid(), Pong, 1, 0, 0}, pong.encode()}.encode();
    Bootstrap::ReadUdpPong(datagram, cache);
    EXPECT_EQ(cache.hosts(HostCache::Ultrapeers).size(), 2) << "zero addresses are skipped";
    EXPECT_EQ(cache.hosts(HostCache::Hosts).size(), 1);

    HostCache untouched;
    Bootstrap::ReadUdpPong(datagram.left(30), untouched);
    Bootstrap::ReadUdpPong(Message{{NewGuid(), Ping, 1, 0, 0}, {}}.encode(), untouched);
    EXPECT_TRUE(untouched.hosts(HostCache::Ultrapeers).isEmpty());
    EXPECT_TRUE(untouched.hosts(HostCache::Hosts).isEmpty());
}

TEST(Bootstrap, UdpPongsAreTakenOnlyFromTheCachesAsked)
{
    QUdpSocket asked;
    QUdpSocket stranger;
    ASSERT_TRUE(asked.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    // A web cache of our own, so that no built-in one is asked.
    TestHttpServer webCache([](const QByteArray&, const auto& write, const auto&) {
        write(TestHttpServer::answer(200, "I|pong|test\n"));
    });
    HostCache cache;
    cache.addWebCache(QStringLiteral("http://127.0.0.1:%1/gwc.php").arg(webCache.port()));
    Bootstrap bootstrap(cache, "TVRN", "1.0.0");
    bootstrap.udpCaches = {QStringLiteral("127.0.0.1:%1").arg(asked.localPort())};
    bootstrap.run();
    waitUntil([&] { return asked.hasPendingDatagrams(); }, 5000);
    ASSERT_TRUE(asked.hasPendingDatagrams());
    QHostAddress ours;
    quint16 ourPort = 0;
    QByteArray ping(int(asked.pendingDatagramSize()), '\0');
    asked.readDatagram(ping.data(), ping.size(), &ours, &ourPort);

    const auto pongWith = [](quint16 port) {
        PongPayload pong;
        QByteArray packed = QByteArray::fromHex("7f000001");
        packed.append(char(port & 0xFF)).append(char(port >> 8));
        pong.ggep = {{"IPP", packed}};
        return Message{{NewGuid(), Pong, 1, 0, 0}, pong.encode()}.encode();
    };
    for (int i = 0; i < 50; ++i)
        stranger.writeDatagram(pongWith(quint16(1000 + i)), ours, ourPort);
    asked.writeDatagram(pongWith(2222), ours, ourPort);
    waitUntil([&] { return !cache.hosts(HostCache::Ultrapeers).isEmpty(); }, 5000);
    waitUntil([] { return false; }, 200);
    const QList<HostAddress> hosts = cache.hosts(HostCache::Ultrapeers);
    ASSERT_EQ(hosts.size(), 1) << "pongs from a host never asked are dropped";
    EXPECT_EQ(hosts[0].port, 2222);
}

TEST(Bootstrap, RoundsThatReachNoCacheComeSoonThenLessOftenAndAtOnceWhenTheNetworkComesUp)
{
    using enum RoundSchedule::Outcome;
    constexpr qint64 rest = RoundSchedule::RestMs;
    RoundSchedule schedule;
    qint64 at = 1000;
    ASSERT_TRUE(schedule.due(at));
    // Each round ends as it starts; the wait before the next one.
    const std::pair<RoundSchedule::Outcome, qint64> rounds[] = {
        {NoNetwork, 5000}, {NoNetwork, 15000}, {Silent, 30000},  {NoNetwork, 60000},
        {NoNetwork, rest}, {NoNetwork, rest},  {Answered, rest}, {NoNetwork, 5000}};
    for (const auto& [outcome, wait] : rounds) {
        schedule.started(at);
        schedule.ended(outcome, at);
        EXPECT_FALSE(schedule.due(at + wait - 1));
        ASSERT_EQ(schedule.nextAt(), at + wait) << "round at " << at;
        at += wait;
    }

    // The network came up: the round 15 s away is due at once (though never two rounds within
    // 5 s), and the waits start over.
    schedule.started(at);
    schedule.ended(NoNetwork, at);
    ASSERT_EQ(schedule.nextAt(), at + 15000);
    schedule.networkCameUp(at + 1000);
    EXPECT_EQ(schedule.nextAt(), at + 5000);
    schedule.networkCameUp(at + 6000);
    EXPECT_TRUE(schedule.due(at + 6000));
    at += 6000;
    schedule.started(at);
    schedule.ended(NoNetwork, at);
    EXPECT_EQ(schedule.nextAt(), at + 5000);

    // A cache that answered keeps its rest, even when its pong came after the round ended.
    at += 5000;
    schedule.started(at);
    schedule.ended(Answered, at);
    schedule.networkCameUp(at + 1);
    EXPECT_FALSE(schedule.due(at + 1));
    at += rest;
    schedule.started(at);
    schedule.ended(Silent, at);
    schedule.answeredLate();
    EXPECT_EQ(schedule.nextAt(), at + rest);
    EXPECT_EQ(schedule.last(), Answered);
}

TEST(Bootstrap, RetryWaitsCanBeShortenedToALongWaitSoon)
{
    using enum RoundSchedule::Outcome;
    RoundSchedule schedule;
    schedule.setRetryWaits({5000, 300000});
    qint64 at = 1000;
    for (const qint64 wait : {5000, 300000, 300000}) {
        schedule.started(at);
        schedule.ended(NoNetwork, at);
        ASSERT_EQ(schedule.nextAt(), at + wait) << "round at " << at;
        at += wait;
    }
    // Coming up still waits only the shortest gap after the last round's start.
    schedule.started(at);
    schedule.ended(NoNetwork, at);
    schedule.networkCameUp(at + 1000);
    EXPECT_EQ(schedule.nextAt(), at + RoundSchedule::ShortestGapMs);
    // No waits given: the usual ones.
    schedule.setRetryWaits({});
    schedule.started(at);
    schedule.ended(Answered, at);
    schedule.started(at);
    schedule.ended(NoNetwork, at);
    EXPECT_EQ(schedule.nextAt(), at + RoundSchedule::DefaultRetryMs().first());
}

// No name server is asked: an empty name fails at once, "localhost" resolves from the hosts file.
TEST(Bootstrap, TheNameProbeLooksNamesUpInTurnUntilOneAnswers)
{
    NameProbe probe(20);
    int answers = 0;
    QObject::connect(&probe, &NameProbe::answered, [&] { ++answers; });
    probe.start({QString(), QStringLiteral("localhost")});
    EXPECT_TRUE(probe.probing());
    waitUntil([&] { return answers > 0; });
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(probe.lookups(), 2) << "the name that failed, then the next";
    EXPECT_FALSE(probe.probing()) << "an answer ends probing";

    // Stopped, it neither looks up nor answers.
    probe.start({QStringLiteral("localhost")});
    probe.stop();
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(probe.lookups(), 0);
    probe.start({});
    EXPECT_FALSE(probe.probing()) << "no names, nothing to probe";
}

TEST(Bootstrap, OnlyACacheThatGaveHostsEarnsItsRest)
{
    struct Case {
        const char* what;
        QByteArray answer;
        RoundSchedule::Outcome outcome;
        qint64 waitMs;
    };
    const Case cases[] = {
        {"hosts", "H|10.1.1.1:6346|100\n", RoundSchedule::Outcome::Answered, RoundSchedule::RestMs},
        {"a captive portal's page", "<html>Log in first</html>", RoundSchedule::Outcome::Silent, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHttpServer webCache([&](const QByteArray&, const auto& write, const auto&) {
            write(TestHttpServer::answer(200, c.answer));
        });
        HostCache cache;
        cache.addWebCache(QStringLiteral("http://127.0.0.1:%1/gwc.php").arg(webCache.port()));
        Bootstrap bootstrap(cache, "TVRN", "1.0.0");
        bootstrap.udpCaches = {};
        const qint64 before = now();
        bootstrap.run();
        waitUntil([&] { return !bootstrap.running(); });
        const qint64 after = now();
        ASSERT_FALSE(bootstrap.running());
        EXPECT_EQ(bootstrap.lastOutcome(), c.outcome);
        EXPECT_GE(bootstrap.nextRoundAt(), before + c.waitMs);
        EXPECT_LE(bootstrap.nextRoundAt(), after + c.waitMs);
        bootstrap.run();
        EXPECT_FALSE(bootstrap.running()) << "the next round is not due yet";
        EXPECT_EQ(webCache.requests().size(), 1);
    }
}

} // namespace
