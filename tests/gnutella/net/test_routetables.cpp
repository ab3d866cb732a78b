// SPDX-License-Identifier: GPL-3.0-or-later
// Route tables between ultrapeers: both sides announce X-Ultrapeer-Query-Routing, each sends the
// other one table of its leaves and its own shares, and a query's last hop goes to a neighbour
// ultrapeer only when that table may match it.

#include "gnutella/protocol/messageframer.h"
#include "gnutella/protocol/qrp.h"
#include "gnutella/protocol/query.h"
#include "localnode.h"
#include "support/waituntil.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

using namespace gnutella;

QByteArray ultrapeerConnect(bool announcesTables)
{
    return QByteArray("GNUTELLA CONNECT/0.6\r\nUser-Agent: Peer/1.0\r\nX-Ultrapeer: True\r\n"
                      "X-Query-Routing: 0.1\r\nX-Degree: 32\r\nX-Dynamic-Querying: 0.1\r\n") +
           (announcesTables ? "X-Ultrapeer-Query-Routing: 0.1\r\n" : "") + "\r\n";
}

// An ultrapeer as the wire shows it: it sends the CONNECT given, accepts the answer and speaks
// plainly (it offers no deflate), keeping every message it receives.
struct WireUltrapeer {
    QTcpSocket socket;
    HandshakeBlock answer;
    MessageFramer framer;
    QList<Message> received;

    WireUltrapeer(quint16 port, const QByteArray& connect)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write(connect);
        HandshakeReader reader;
        QByteArray rest;
        waitUntil(
            [&] { return reader.feed(socket.readAll(), answer, rest) == HandshakeReader::Result::Complete; });
        socket.write("GNUTELLA/0.6 200 OK\r\n\r\n");
        framer.feed(rest);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            framer.feed(socket.readAll());
            Message message;
            while (framer.next(message) == MessageFramer::Result::Ready)
                received << message;
        });
    }
    void send(Message message)
    {
        message.header.length = uint32_t(message.payload.size());
        socket.write(message.header.encode() + message.payload);
    }
    QByteArray query(const QString& text, int ttl)
    {
        QueryPayload payload;
        payload.text = text;
        const QByteArray guid = NewGuid();
        send(Message{{guid, Query, uint8_t(ttl), 0, 0}, payload.encode()});
        return guid;
    }
    const Message* receivedWith(const QByteArray& guid) const
    {
        for (const Message& m : received)
            if (m.header.guid == guid)
                return &m;
        return nullptr;
    }
};

// A leaf sharing files, connected to up, its route table there.
std::unique_ptr<Node> leafOf(Node& up, QStringList files)
{
    auto leaf = std::make_unique<Node>(false, std::move(files));
    const int before = up.engine.nodeCount();
    leaf->engine.connectTo(local(up.engine.listenPort()));
    waitUntil([&] { return up.engine.nodeCount() > before && leaf->engine.nodeCount() == 1; });
    waitUntil([] { return false; }, 300);
    return leaf;
}

struct Neighbour {
    const char* name;
    bool announcesTables;
};

class LastHop : public ::testing::TestWithParam<Neighbour> {};

TEST_P(LastHop, TablesGoBothWaysOnlyWithUltrapeersThatAnnounceThem)
{
    const bool announces = GetParam().announcesTables;
    Node up(true, {"Own - Tune.mp3"});
    const auto leaf = leafOf(up, {"Alpha - Song.mp3"});
    WireUltrapeer neighbour(up.engine.listenPort(), ultrapeerConnect(announces));
    ASSERT_EQ(neighbour.answer.statusCode(), 200);
    EXPECT_EQ(neighbour.answer.header("X-Ultrapeer-Query-Routing"), QByteArray("0.1"));
    WireUltrapeer source(up.engine.listenPort(), ultrapeerConnect(false));
    waitUntil([&] { return up.engine.nodeCount() == 3; });
    ASSERT_EQ(up.engine.nodeCount(), 3);

    // Our table: the leaf's words and our own, in one.
    QueryRouteTable ours;
    int patches = 0;
    const auto tableArrived = [&] {
        for (; patches < neighbour.received.size(); ++patches) {
            if (neighbour.received[patches].header.type == RouteTable) {
                EXPECT_TRUE(ours.apply(neighbour.received[patches].payload));
            }
        }
        return ours.mayMatch(QStringLiteral("own"), {});
    };
    waitUntil(tableArrived, announces ? 8000 : 1000);
    if (announces) {
        EXPECT_EQ(ours.size(), 1u << 17);
        EXPECT_TRUE(ours.mayMatch(QStringLiteral("alpha song"), {}));
        EXPECT_TRUE(ours.mayMatch(QStringLiteral("own tune"), {}));
        EXPECT_FALSE(ours.mayMatch(QStringLiteral("gamma ray"), {}));
    } else {
        EXPECT_FALSE(ours.received()) << "no table for an ultrapeer that does not announce them";
    }

    // The neighbour's table: its leaves share Beta.
    QueryRouteTable theirs;
    theirs.addKeywords(QStringLiteral("Beta - Tune.mp3"));
    for (const Message& m : theirs.messages())
        neighbour.send(m);
    waitUntil([] { return false; }, 200);
    const QByteArray lastHopMatching = source.query(QStringLiteral("beta tune"), 2);
    const QByteArray lastHopElse = source.query(QStringLiteral("gamma ray"), 2);
    const QByteArray farther = source.query(QStringLiteral("gamma ray"), 3);
    waitUntil([&] { return neighbour.receivedWith(farther) != nullptr; });
    ASSERT_NE(neighbour.receivedWith(farther), nullptr)
        << "a query with hops left goes on whatever the table";
    EXPECT_EQ(neighbour.receivedWith(farther)->header.ttl, 2);
    ASSERT_NE(neighbour.receivedWith(lastHopMatching), nullptr);
    EXPECT_EQ(neighbour.receivedWith(lastHopMatching)->header.ttl, 1);
    EXPECT_EQ(neighbour.receivedWith(lastHopElse) != nullptr, !announces)
        << "a last hop goes only where the table matches, and everywhere without one";
}

INSTANTIATE_TEST_SUITE_P(UltrapeerRouteTables, LastHop,
                         ::testing::Values(Neighbour{"Announces", true}, Neighbour{"DoesNotAnnounce", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UltrapeerRouteTables, ALeafsQueryIsProbedWhereTheTablesMayMatch)
{
    Node up(true, {});
    up.engine.settings.dynamicQuery.hopWaitMs = 200;
    // Connected in this order: without the tables, the first two would have the probe.
    std::vector<std::unique_ptr<WireUltrapeer>> neighbours;
    for (const char* shared : {"Gamma - Ray.mp3", "Beta - Tune.mp3", "Beta - Tune.mp3"}) {
        neighbours.push_back(std::make_unique<WireUltrapeer>(up.engine.listenPort(), ultrapeerConnect(true)));
        QueryRouteTable table;
        table.addKeywords(QString::fromLatin1(shared));
        for (const Message& m : table.messages())
            neighbours.back()->send(m);
        waitUntil([&] { return up.engine.nodeCount() == int(neighbours.size()); });
    }
    Node leaf(false, {});
    leaf.engine.connectTo(local(up.engine.listenPort()));
    waitUntil([&] { return up.engine.nodeCount() == 4 && leaf.engine.nodeCount() == 1; });
    ASSERT_EQ(up.engine.nodeCount(), 4);

    const QByteArray guid = leaf.engine.query(QStringLiteral("beta tune"));
    waitUntil([&] { return neighbours[1]->receivedWith(guid) && neighbours[2]->receivedWith(guid); });
    for (size_t i : {1, 2}) {
        ASSERT_NE(neighbours[i]->receivedWith(guid), nullptr) << "neighbour " << i;
        EXPECT_EQ(neighbours[i]->receivedWith(guid)->header.ttl, 1) << "neighbour " << i << " is probed";
    }
    const Message* toGamma = neighbours[0]->receivedWith(guid);
    EXPECT_TRUE(!toGamma || toGamma->header.ttl > 1) << "no probe where the table says nothing matches";
}

// Two of our ultrapeers, each with a leaf, and a plain ultrapeer beside each that sends queries.
struct TwoUltrapeers {
    Node a{true, {}};
    Node b{true, {}};
    std::unique_ptr<Node> leafOfA;
    std::unique_ptr<Node> leafOfB;
    std::unique_ptr<WireUltrapeer> besideA;
    std::unique_ptr<WireUltrapeer> besideB;

    TwoUltrapeers()
    {
        for (Node* up : {&a, &b})
            up->engine.settings.routeTableResendMilliseconds = 200;
        leafOfA = leafOf(a, {"Alpha - Song.mp3"});
        leafOfB = leafOf(b, {"Beta - Tune.mp3"});
        b.engine.connectTo(local(a.engine.listenPort()));
        waitUntil([&] { return a.engine.nodeCount() == 2 && b.engine.nodeCount() == 2; });
        besideA = std::make_unique<WireUltrapeer>(a.engine.listenPort(), ultrapeerConnect(false));
        besideB = std::make_unique<WireUltrapeer>(b.engine.listenPort(), ultrapeerConnect(false));
        waitUntil([&] { return a.engine.nodeCount() == 3 && b.engine.nodeCount() == 3; });
        waitUntil([] { return false; }, 200);
    }
    // Whether a query sent with two hops to go from beside one ultrapeer reaches the other. A
    // query with more hops, sent after it, always does: once it is there, so is the first if
    // it went at all.
    static bool lastHopReaches(WireUltrapeer& from, Node& far, const QString& text)
    {
        const quint64 before = far.engine.queriesReceived();
        from.query(text, 2);
        from.query(QStringLiteral("marker"), 3);
        waitUntil([&] { return far.engine.queriesReceived() > before; });
        waitUntil([] { return false; }, 100);
        return far.engine.queriesReceived() == before + 2;
    }
};

TEST(UltrapeerRouteTables, TwoOfOurUltrapeersSendLastHopsOnlyWhereTheirTablesMatch)
{
    TwoUltrapeers net;
    ASSERT_EQ(net.a.engine.nodeCount(), 3);
    ASSERT_EQ(net.b.engine.nodeCount(), 3);
    EXPECT_TRUE(TwoUltrapeers::lastHopReaches(*net.besideA, net.b, QStringLiteral("beta tune")));
    EXPECT_FALSE(TwoUltrapeers::lastHopReaches(*net.besideA, net.b, QStringLiteral("alpha song")));
    EXPECT_TRUE(TwoUltrapeers::lastHopReaches(*net.besideB, net.a, QStringLiteral("alpha song")));
    EXPECT_FALSE(TwoUltrapeers::lastHopReaches(*net.besideB, net.a, QStringLiteral("beta tune")));

    // The hit of the leaf behind the far ultrapeer comes back to the asker.
    net.besideA->received.clear();
    const QByteArray guid = net.besideA->query(QStringLiteral("beta tune"), 2);
    waitUntil([&] {
        return std::ranges::any_of(net.besideA->received, [&](const Message& m) {
            return m.header.type == QueryHit && m.header.guid == guid;
        });
    });
    EXPECT_TRUE(std::ranges::any_of(net.besideA->received, [&](const Message& m) {
        return m.header.type == QueryHit && m.header.guid == guid;
    }));
}

// Each case sends one new table after the first: a neighbour takes two resets a minute.
TEST(UltrapeerRouteTables, ALeafThatComesIsInTheNextTable)
{
    TwoUltrapeers net;
    ASSERT_EQ(net.b.engine.nodeCount(), 3);
    const QString delta = QStringLiteral("delta song");
    ASSERT_FALSE(TwoUltrapeers::lastHopReaches(*net.besideA, net.b, delta));
    const auto arriving = leafOf(net.b, {"Delta - Song.mp3"});
    waitUntil([&] { return TwoUltrapeers::lastHopReaches(*net.besideA, net.b, delta); }, 10000);
    EXPECT_TRUE(TwoUltrapeers::lastHopReaches(*net.besideA, net.b, delta));
    EXPECT_EQ(net.a.engine.nodeCount(), 3) << "the update stays within what a neighbour takes";
}

TEST(UltrapeerRouteTables, ALeafThatLeftIsOutOfTheNextTable)
{
    TwoUltrapeers net;
    ASSERT_EQ(net.b.engine.nodeCount(), 3);
    const QString beta = QStringLiteral("beta tune");
    ASSERT_TRUE(TwoUltrapeers::lastHopReaches(*net.besideA, net.b, beta));
    net.leafOfB.reset();
    waitUntil([&] { return !TwoUltrapeers::lastHopReaches(*net.besideA, net.b, beta); }, 10000);
    EXPECT_FALSE(TwoUltrapeers::lastHopReaches(*net.besideA, net.b, beta));
    EXPECT_EQ(net.a.engine.nodeCount(), 3);
}

} // namespace
