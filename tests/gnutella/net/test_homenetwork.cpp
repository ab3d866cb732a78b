// SPDX-License-Identifier: GPL-3.0-or-later
// A node at home, as most users run one: on a private address behind a router that masquerades
// the home network onto a public link. The test builds that world in network namespaces of its
// own; the node runs in this process, whose thread makes its sockets inside the home namespace.
// Nothing here touches the host's own network.

#include "gnutella/net/addresspolicy.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/pong.h"
#include "gnutella/protocol/push.h"
#include "namespacerouter.h"
#include "support/waituntil.h"
#include "threadinside.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace gnutella;

// The public link's addresses: reachable only between the test's own namespaces.
const QString kHome = QStringLiteral("192.168.78.2");
const QString kRouterHome = QStringLiteral("192.168.78.1");
const QString kRouterWan = QStringLiteral("11.78.0.1");
const QString kWan = QStringLiteral("11.78.0.2");

uint32_t ipv4(const QString& text)
{
    return QHostAddress(text).toIPv4Address();
}

// The home network ("lan"), its router ("rtr") and a host on the public link ("wan"). The
// router masquerades the home network and lets in only the ports forwarded.
class HomeNetwork final {
public:
    HomeNetwork() : m_net(QStringLiteral("tvh%1").arg(getpid()), {kHome, kRouterHome, kRouterWan, kWan}) {}

    // Empty when built, else why it cannot be.
    QString build()
    {
        return m_net.build({"bash"},
                           QStringLiteral("table ip nat {\n"
                                          "  chain prerouting { type nat hook prerouting priority -100; }\n"
                                          "  chain postrouting { type nat hook postrouting priority 100;\n"
                                          "    oifname \"%2\" masquerade; }\n"
                                          "}\n"
                                          "table inet filter {\n"
                                          "  chain forward { type filter hook forward priority 0; "
                                          "policy drop;\n"
                                          "    ct state established,related accept; iifname \"%1\" "
                                          "accept;\n"
                                          "    ct status dnat accept; }\n"
                                          "}\n"));
    }

    // Forwards a port of the router's public address to the home host, as a user does by hand.
    bool forward(quint16 port) const
    {
        return m_net
                   .inside("rtr", {"nft", "add", "rule", "ip", "nat", "prerouting", "iifname",
                                   m_net.interfaceName("rw"), "tcp", "dport", QString::number(port), "dnat",
                                   "to", kHome})
                   .code == 0;
    }

    // Opens a connection from a namespace to address:port and closes it.
    bool connectFrom(const char* role, const QString& address, quint16 port) const
    {
        return m_net
                   .inside(role,
                           {"bash", "-c", QStringLiteral("exec 3<>/dev/tcp/%1/%2").arg(address).arg(port)})
                   .code == 0;
    }

    QString ns(const char* role) const { return m_net.ns(role); }

private:
    NamespaceRouter m_net;
};

#define BUILD_HOME_NETWORK(net)                                                                              \
    HomeNetwork net;                                                                                         \
    if (const QString why = net.build(); !why.isEmpty())                                                     \
    GTEST_SKIP() << "Home network in namespaces skipped: " << why.toStdString()

// A node at home listening on its private address, without port mapping (the router has none).
struct HomeNode {
    HostCache cache;
    NetworkEngine engine{cache};
    HomeNode()
    {
        engine.settings.mapPort = false;
        engine.listen(QHostAddress(kHome), 0);
    }
};

// An ultrapeer on the home network that takes one peer and keeps every message it sends.
struct HomeUltrapeer {
    QTcpServer server;
    std::unique_ptr<Connection> peer;
    QList<Message> received;
    HomeUltrapeer()
    {
        server.listen(QHostAddress(kHome), 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            Connection::Settings ultrapeer;
            ultrapeer.ultrapeer = true;
            peer = std::make_unique<Connection>(server.nextPendingConnection(), Connection::Role::Acceptor,
                                                ultrapeer);
            QObject::connect(peer.get(), &Connection::messageReceived,
                             [this](const Message& m) { received << m; });
        });
    }
    std::optional<Message> awaited(MessageType type)
    {
        const auto found = [&] {
            return std::ranges::find(received, type, [](const Message& m) { return m.header.type; });
        };
        waitUntil([&] { return found() != received.end(); });
        return found() == received.end() ? std::nullopt : std::optional<Message>(*found());
    }
};

TEST(HomeNetwork, ANodeListeningOnEveryAddressNamesTheOneThatFacesItsPeer)
{
    BUILD_HOME_NETWORK(net);
    ThreadInside home(net.ns("lan"));
    ASSERT_TRUE(home.inside());
    HostCache cache;
    NetworkEngine node(cache);
    node.settings.mapPort = false;
    ASSERT_TRUE(node.listen(QHostAddress::AnyIPv4, 0));
    HomeUltrapeer up;
    node.connectTo(HostAddress{ipv4(kHome), up.server.serverPort()});
    waitUntil([&] { return up.peer && up.peer->isEstablished(); });
    ASSERT_TRUE(up.peer && up.peer->isEstablished());

    // Pong: the address, and no port while the node is firewalled.
    up.peer->send(Message{{NewGuid(), Ping, 1, 0, 0}, {}});
    const auto pongMessage = up.awaited(Pong);
    ASSERT_TRUE(pongMessage);
    const auto pong = PongPayload::decode(pongMessage->payload);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->ip, ipv4(kHome)) << "not 0.0.0.0";
    EXPECT_EQ(pong->port, 0);

    // Push: where the pushed host is to connect.
    ASSERT_TRUE(node.sendPush(NewGuid(), 7));
    const auto pushMessage = up.awaited(Push);
    ASSERT_TRUE(pushMessage);
    const auto push = PushPayload::decode(pushMessage->payload);
    ASSERT_TRUE(push);
    EXPECT_EQ(push->ip, ipv4(kHome)) << "not 0.0.0.0";
    EXPECT_EQ(push->port, node.listenPort());
}

TEST(HomeNetwork, AConnectionFromOutsideShowsTheNodeReachable)
{
    BUILD_HOME_NETWORK(net);
    ThreadInside home(net.ns("lan"));
    ASSERT_TRUE(home.inside());
    HomeNode node;
    ASSERT_NE(node.engine.listenPort(), 0);
    ASSERT_TRUE(net.forward(node.engine.listenPort()));
    EXPECT_TRUE(node.engine.firewalled());

    // A host on the home network reaches the node whether or not the outside can.
    ASSERT_TRUE(net.connectFrom("rtr", kHome, node.engine.listenPort()));
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(node.engine.firewalled()) << "a connection from the home network proves nothing";

    ASSERT_TRUE(net.connectFrom("wan", kRouterWan, node.engine.listenPort()));
    waitUntil([&] { return !node.engine.firewalled(); });
    EXPECT_FALSE(node.engine.firewalled()) << "a host outside came in through the forwarded port";
    EXPECT_TRUE(node.engine.confirmedReachable());
}

struct Router {
    const char* name;
    bool forwardsPort;
};

class LeafAtHome : public ::testing::TestWithParam<Router> {};

TEST_P(LeafAtHome, KnowsSoonWhetherItsUltrapeerCanConnectBack)
{
    BUILD_HOME_NETWORK(net);
    // An ultrapeer on the public link, in a process of its own.
    QProcess ultrapeer;
    ultrapeer.start(QStringLiteral("ip"), {"netns", "exec", net.ns("wan"), TAVRIN_PEER_PROGRAM, "--ultrapeer",
                                           "--listen", kWan + ":0"});
    ASSERT_TRUE(ultrapeer.waitForStarted(5000));
    const auto stop = qScopeGuard([&] {
        ultrapeer.terminate();
        if (!ultrapeer.waitForFinished(5000))
            ultrapeer.kill();
        ultrapeer.waitForFinished();
    });
    QElapsedTimer started;
    started.start();
    while (!ultrapeer.canReadLine() && started.elapsed() < 15000)
        ultrapeer.waitForReadyRead(100);
    const quint16 upPort =
        quint16(QJsonDocument::fromJson(ultrapeer.readLine()).object().value("port").toInt());
    ASSERT_NE(upPort, 0) << "the ultrapeer did not say where it listens";

    ThreadInside home(net.ns("lan"));
    ASSERT_TRUE(home.inside());
    HomeNode leaf;
    if (GetParam().forwardsPort) {
        ASSERT_TRUE(net.forward(leaf.engine.listenPort()));
    }
    QElapsedTimer clock;
    clock.start();
    leaf.engine.connectTo(HostAddress{ipv4(kWan), upPort});
    waitUntil([&] { return leaf.engine.confirmedReachable(); }, 6000);
    if (!GetParam().forwardsPort) {
        EXPECT_FALSE(leaf.engine.confirmedReachable());
        EXPECT_TRUE(leaf.engine.firewalled());
        return;
    }
    ASSERT_TRUE(leaf.engine.confirmedReachable());
    EXPECT_FALSE(leaf.engine.firewalled());
    const qint64 ms = clock.elapsed();
    RecordProperty("reachable_after_ms", int(ms));
    std::printf("A leaf behind a forwarded port knew it was reachable %lld ms after dialling its ultrapeer\n",
                static_cast<long long>(ms));
}

INSTANTIATE_TEST_SUITE_P(HomeNetwork, LeafAtHome,
                         ::testing::Values(Router{"PortForwarded", true}, Router{"NothingForwarded", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HomeNetwork, APushedHostOnOurOwnNetworkIsTriedDirectlyFirst)
{
    BUILD_HOME_NETWORK(net);
    ThreadInside home(net.ns("lan"));
    ASSERT_TRUE(home.inside());
    // Our address facing each is 192.168.78.2, whose range holds only the first two.
    for (const auto& [host, direct] :
         {std::pair{"192.168.78.9:6346", true}, std::pair{"192.168.99.9:6346", true},
          std::pair{"192.168.78.9:80", false}, std::pair{"10.9.9.9:6346", false},
          std::pair{"100.64.0.5:6346", false}, std::pair{"11.78.0.2:6346", false},
          std::pair{"127.0.0.1:6346", false}})
        EXPECT_EQ(TryDirectFirst(*ParseHostAddress(host)), direct) << host;
}

} // namespace
