// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/externaladdress.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/connectback.h"
#include "support/waituntil.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

using namespace gnutella;

constexpr uint32_t ip(int a, int b, int c, int d)
{
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
}

struct Report {
    uint32_t peer;
    uint32_t seen;
};

struct AgreementCase {
    const char* name;
    std::vector<Report> reports;
    uint32_t expected;
};

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(Agreement, BelievesAnAddressOnlyWhenSeveralPeersNameIt)
{
    ExternalAddress external;
    for (const Report& r : GetParam().reports)
        external.reportedBy(r.peer, r.seen);
    EXPECT_EQ(external.address(), GetParam().expected);
}

const uint32_t kOurs = ip(81, 2, 3, 4);
const uint32_t kOther = ip(82, 9, 9, 9);

INSTANTIATE_TEST_SUITE_P(
    ExternalAddress, Agreement,
    ::testing::Values(AgreementCase{"OnePeer", {{ip(50, 0, 0, 1), kOurs}}, 0},
                      AgreementCase{"OnePeerTwice", {{ip(50, 0, 0, 1), kOurs}, {ip(50, 0, 0, 1), kOurs}}, 0},
                      AgreementCase{"TwoPeers", {{ip(50, 0, 0, 1), kOurs}, {ip(50, 0, 0, 2), kOurs}}, kOurs},
                      AgreementCase{
                          "TwoPeersDisagree", {{ip(50, 0, 0, 1), kOurs}, {ip(50, 0, 0, 2), kOther}}, 0},
                      AgreementCase{"MajorityWins",
                                    {{ip(50, 0, 0, 1), kOther},
                                     {ip(50, 0, 0, 2), kOurs},
                                     {ip(50, 0, 0, 3), kOurs},
                                     {ip(50, 0, 0, 4), kOurs},
                                     {ip(50, 0, 0, 5), kOther}},
                                    kOurs},
                      AgreementCase{"PeerChangesItsWord",
                                    {{ip(50, 0, 0, 1), kOurs},
                                     {ip(50, 0, 0, 2), kOurs},
                                     {ip(50, 0, 0, 1), kOther},
                                     {ip(50, 0, 0, 2), kOther}},
                                    kOther},
                      AgreementCase{"PrivateAndLoopbackIgnored",
                                    {{ip(50, 0, 0, 1), ip(192, 168, 1, 5)},
                                     {ip(50, 0, 0, 2), ip(192, 168, 1, 5)},
                                     {ip(50, 0, 0, 3), ip(127, 0, 0, 1)},
                                     {ip(50, 0, 0, 4), ip(127, 0, 0, 1)},
                                     {ip(50, 0, 0, 5), ip(10, 1, 1, 1)},
                                     {ip(50, 0, 0, 6), ip(10, 1, 1, 1)}},
                                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExternalAddress, TheRoutersAddressOutranksThePeersWord)
{
    ExternalAddress external;
    external.reportedBy(ip(50, 0, 0, 1), kOther);
    external.reportedBy(ip(50, 0, 0, 2), kOther);
    external.setMapped(kOurs, 40001);
    EXPECT_EQ(external.address(), kOurs);
    EXPECT_EQ(external.mappedPort(), 40001);
    external.clearMapped();
    EXPECT_EQ(external.address(), kOther);
}

TEST(ExternalAddress, ReportsOfManyPeersStayBounded)
{
    // A crowd of peers naming a false address is forgotten as fresh reports come in.
    ExternalAddress external;
    for (int i = 0; i < ExternalAddress::MostReports; ++i)
        external.reportedBy(ip(60, 0, 0, i + 1), kOther);
    for (int i = 0; i < 4 * ExternalAddress::MostReports; ++i)
        external.reportedBy(ip(70, 0, 1, i % 250 + 1) + (uint32_t(i / 250) << 8), kOurs);
    EXPECT_EQ(external.address(), kOurs);
}

struct FirewallCase {
    const char* name;
    uint32_t listenIp;
    quint16 listenPort;
    bool mapped;
    bool connectedBack;
    bool firewalled;
};

class Firewall : public ::testing::TestWithParam<FirewallCase> {};

TEST_P(Firewall, SaysWhetherHostsOutsideCanConnect)
{
    const FirewallCase& c = GetParam();
    ExternalAddress external;
    if (c.mapped)
        external.setMapped(kOurs, 6346);
    if (c.connectedBack)
        external.confirmReachable();
    EXPECT_EQ(external.firewalled(c.listenIp, c.listenPort), c.firewalled);
}

INSTANTIATE_TEST_SUITE_P(
    ExternalAddress, Firewall,
    ::testing::Values(FirewallCase{"NotListening", 0, 0, false, false, true},
                      FirewallCase{"NotListeningThoughMapped", 0, 0, true, true, true},
                      FirewallCase{"PrivateAddress", ip(192, 168, 1, 5), 6346, false, false, true},
                      FirewallCase{"PrivateAddressMapped", ip(192, 168, 1, 5), 6346, true, false, false},
                      FirewallCase{"PrivateAddressConnectedBack", ip(10, 0, 0, 7), 6346, false, true, false},
                      FirewallCase{"EveryInterface", 0, 6346, false, false, true},
                      FirewallCase{"EveryInterfaceConnectedBack", 0, 6346, false, true, false},
                      FirewallCase{"PublicAddress", kOurs, 6346, false, false, false},
                      FirewallCase{"Loopback", ip(127, 0, 0, 1), 6346, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct HitAddressCase {
    const char* name;
    uint32_t listenIp;
    quint16 listenPort;
    std::vector<Report> reports;
    bool connectedBack;
    uint32_t linkIp;
    uint32_t named;
    bool needsPush;
};

class HitAddress : public ::testing::TestWithParam<HitAddressCase> {};

TEST_P(HitAddress, NamesARealAddressAndPushesWhenItIsNotReachable)
{
    const HitAddressCase& c = GetParam();
    ExternalAddress external;
    for (const Report& r : c.reports)
        external.reportedBy(r.peer, r.seen);
    if (c.connectedBack)
        external.confirmReachable();
    const uint32_t named = external.addressFor(c.listenIp, c.linkIp);
    EXPECT_EQ(named, c.named);
    EXPECT_EQ(external.needsPush(named, c.listenIp, c.listenPort), c.needsPush);
}

const uint32_t kListenIp = ip(198, 51, 100, 17);
const std::vector<Report> kTwoAgree{{ip(1, 1, 1, 1), kOurs}, {ip(2, 2, 2, 2), kOurs}};
const std::vector<Report> kBothLoopback{{ip(1, 1, 1, 1), ip(127, 0, 0, 1)},
                                        {ip(2, 2, 2, 2), ip(127, 0, 0, 1)}};

INSTANTIATE_TEST_SUITE_P(
    ExternalAddress, HitAddress,
    ::testing::Values(
        // Listening on every interface, reachable, one ultrapeer: the handshake's address, not 0.0.0.0.
        HitAddressCase{"EveryInterfaceReachable", 0, 6357, {}, true, kListenIp, kListenIp, false},
        HitAddressCase{"NotListening", 0, 0, {}, false, ip(127, 0, 0, 1), ip(127, 0, 0, 1), true},
        HitAddressCase{"NotListeningPeersAgree", 0, 0, kTwoAgree, false, ip(10, 0, 0, 2), kOurs, true},
        HitAddressCase{"PeersSayLoopback", 0, 0, kBothLoopback, false, ip(10, 0, 0, 2), ip(10, 0, 0, 2),
                       true},
        HitAddressCase{
            "PrivateThoughConnectedBack", 0, 6346, {}, true, ip(192, 168, 1, 5), ip(192, 168, 1, 5), true},
        HitAddressCase{"OutsideAddressKnown", 0, 6346, kTwoAgree, true, ip(192, 168, 1, 5), kOurs, false},
        HitAddressCase{"ListeningOnOne", kListenIp, 6346, {}, false, kListenIp, kListenIp, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExternalAddress, OnlyAPublicAddressIsOutsideEveryLocalNetwork)
{
    for (const auto& [address, isPublic] :
         {std::pair{ip(81, 2, 3, 4), true}, std::pair{ip(11, 78, 0, 2), true},
          std::pair{ip(100, 128, 0, 1), true}, std::pair{ip(172, 32, 0, 1), true},
          std::pair{ip(192, 168, 1, 5), false}, std::pair{ip(10, 1, 2, 3), false},
          std::pair{ip(172, 16, 0, 1), false}, std::pair{ip(100, 64, 0, 13), false},
          std::pair{ip(169, 254, 1, 1), false}, std::pair{ip(127, 0, 0, 1), false},
          std::pair{ip(0, 0, 0, 0), false}, std::pair{ip(0, 1, 2, 3), false},
          std::pair{ip(224, 0, 0, 251), false}, std::pair{ip(240, 0, 0, 1), false},
          std::pair{ip(255, 255, 255, 255), false}})
        EXPECT_EQ(ExternalAddress::isPublic(address), isPublic) << address;
}

TEST(ConnectBackRequest, RoundTripsAndRefusesOtherVendorMessages)
{
    const QByteArray bytes = ConnectBackRequest{6346}.encode();
    EXPECT_EQ(bytes, QByteArray("BEAR\x07\x00\x01\x00\xCA\x18", 10));
    ASSERT_TRUE(ConnectBackRequest::decode(bytes));
    EXPECT_EQ(ConnectBackRequest::decode(bytes)->port, 6346);
    // A later version with more data after the port is still a request.
    EXPECT_EQ(ConnectBackRequest::decode(QByteArray("BEAR\x07\x00\x02\x00\xCA\x18xyz", 13))->port, 6346);
    for (const QByteArray& bad :
         {QByteArray("BEAR\x07\x00\x01\x00\xCA", 9), QByteArray("BEAR\x08\x00\x01\x00\xCA\x18", 10),
          QByteArray("GTKG\x07\x00\x01\x00\xCA\x18", 10), QByteArray("BEAR\x07\x00\x00\x00\xCA\x18", 10),
          QByteArray("BEAR\x07\x00\x01\x00\x00\x00", 10), QByteArray()})
        EXPECT_FALSE(ConnectBackRequest::decode(bad)) << bad.toHex().toStdString();
}

TEST(NetworkEngine, AnUltrapeerConnectsBackToALeafThatListens)
{
    HostCache upCache, leafCache;
    NetworkEngine up(upCache);
    up.settings.ultrapeer = true;
    ASSERT_TRUE(up.listen(QHostAddress::LocalHost, 0));
    NetworkEngine leaf(leafCache);
    ASSERT_TRUE(leaf.listen(QHostAddress::LocalHost, 0));
    EXPECT_FALSE(leaf.confirmedReachable());
    leaf.connectTo(HostAddress{ip(127, 0, 0, 1), up.listenPort()});
    waitUntil([&] { return leaf.confirmedReachable(); });
    EXPECT_TRUE(leaf.confirmedReachable());
    EXPECT_FALSE(leaf.firewalled());
}

TEST(NetworkEngine, ConnectBacksGoOnlyToTheAskingPeerOncePerConnectionFromTheListeningAddress)
{
    // The ultrapeer listens on one loopback address of several, as a host with several
    // addresses does: its connect-back comes from that address, not from whichever the
    // routes pick.
    const QHostAddress listening(QStringLiteral("127.0.0.2"));
    HostCache cache;
    NetworkEngine up(cache);
    up.settings.ultrapeer = true;
    ASSERT_TRUE(up.listen(listening, 0));
    QTcpServer target;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost, 0));
    int greetings = 0;
    QHostAddress from;
    QObject::connect(&target, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = target.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, [s, &greetings, &from] {
                if (s->readAll() == ConnectBackGreeting) {
                    ++greetings;
                    from = s->peerAddress();
                }
            });
    });

    // A leaf that asks three times on one connection.
    QTcpSocket socket;
    socket.connectToHost(listening, up.listenPort());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("GNUTELLA CONNECT/0.6\r\nUser-Agent: Test/1.0\r\nX-Ultrapeer: False\r\n\r\n");
    waitUntil([&] { return socket.bytesAvailable() > 0 && socket.peek(4096).contains("\r\n\r\n"); });
    ASSERT_TRUE(socket.readAll().startsWith("GNUTELLA/0.6 200"));
    socket.write("GNUTELLA/0.6 200 OK\r\n\r\n");
    for (int i = 0; i < 3; ++i) {
        MessageHeader header{NewGuid(), Vendor, 1, 0, 0};
        const QByteArray payload = ConnectBackRequest{target.serverPort()}.encode();
        header.length = uint32_t(payload.size());
        socket.write(header.encode() + payload);
    }
    waitUntil([&] { return greetings > 0; });
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(greetings, 1);
    EXPECT_EQ(from, listening);
}

} // namespace
