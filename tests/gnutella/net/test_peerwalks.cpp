// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/qrp.h"
#include "gnutella/protocol/query.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QTcpSocket>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

// An ultrapeer sends to its peers in walks over them: a query passed on, a search of its own, its
// route table, keep-alive pings. A neighbour that stops reading is closed by the send that takes
// what waits for it past the cap, in the middle of such a walk: the walk must go on to the peers
// after it, and the node live on.

namespace {

using namespace gnutella;

// What the kernels may hold of a stalled link on each side: set, so that they cannot grow while
// it fills, and small beside the connection's cap.
constexpr int kKernelBufferBytes = 64 * 1024;

// A neighbour ultrapeer of our making, from its own loopback address, speaking plainly so that
// what the node sends it is counted byte for byte.
struct Neighbour {
    Connection* connection;
    QList<Message> received;

    // receiveBuffer: the kernel's receive buffer for this link, 0 for its own choice.
    Neighbour(quint16 port, const char* from, int receiveBuffer = 0)
    {
        auto* socket = new QTcpSocket;
        socket->bind(QHostAddress(QString::fromLatin1(from)), 0);
        // Before connecting, for the window it offers to follow.
        if (receiveBuffer > 0)
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
        socket->connectToHost(QHostAddress::LocalHost, port);
        Connection::Settings settings;
        settings.ultrapeer = true;
        settings.deflate = false;
        connection = new Connection(socket, Connection::Role::Initiator, settings);
        QObject::connect(connection, &Connection::messageReceived,
                         [this](const Message& m) { received << m; });
        waitUntil([&] { return connection->isEstablished() || connection->isClosed(); });
    }
    ~Neighbour() { delete connection; }

    // Reads nothing more: once the kernels' buffers are full, what the node sends waits on its side.
    void stopReading()
    {
        QObject::disconnect(connection->socket(), &QTcpSocket::readyRead, connection, nullptr);
        connection->socket()->setReadBufferSize(1);
    }
    bool got(MessageType type, qsizetype since) const
    {
        return std::any_of(received.begin() + since, received.end(),
                           [type](const Message& m) { return m.header.type == type; });
    }
};

// A query for nothing the node shares, padded to the size asked in its extension area, which is
// passed on unread.
Message PaddedQuery(qsizetype messageBytes, uint8_t ttl)
{
    QByteArray payload("\0\0zzqx\0", 7);
    payload.append(
        QByteArray(std::max<qsizetype>(0, messageBytes - MessageHeader::Size - payload.size()), 'p'));
    return Message{{NewGuid(), Query, ttl, 0, 0}, payload};
}

struct Node {
    HostCache cache;
    TestFolder folder;
    NetworkEngine engine{cache};

    Node()
    {
        folder.write(QStringLiteral("Band - Song.mp3"), QByteArray(1024, 's'));
        engine.settings.ultrapeer = true;
        engine.settings.tls = false;
        engine.settings.limitLoopbackAddresses = true;
        engine.settings.sharedFolder = folder.path();
        engine.rescanShares();
        engine.listen(QHostAddress::LocalHost, 0);
    }
    // The node's side of a neighbour's connection.
    Connection* sideOf(const Neighbour& neighbour) const
    {
        for (Connection* c : engine.findChildren<Connection*>())
            if (c->socket()->peerPort() == neighbour.connection->socket()->localPort())
                return c;
        return nullptr;
    }
};

// Has sender's queries passed on to the stalled neighbour until what waits for it is a few bytes
// short of the cap, so that the next message of any kind the node sends it closes it. The node
// passes each on to the stalled neighbour and then to the reading one, whose copy says it is done.
void FillToTheBrink(Neighbour& sender, Neighbour& reading, Connection* stalledSide, qint64 cap)
{
    constexpr qint64 kShortOfCap = 8;
    constexpr qsizetype kStep = 8 * 1024;
    constexpr qsizetype kSmallest = MessageHeader::Size + 8;
    const qint64 target = cap - kShortOfCap;
    // Bounded: the kernels' buffers and the cap are a few megabytes.
    for (int round = 0; round < 2000 && stalledSide->unsentBytes() != target; ++round) {
        const qint64 short_ = target - stalledSide->unsentBytes();
        const qsizetype size = short_ > kStep + kSmallest ? kStep : qsizetype(short_);
        if (size < kSmallest)
            return;
        const Message query = PaddedQuery(size, 2);
        sender.connection->send(query);
        waitUntil([&] {
            return std::any_of(reading.received.begin(), reading.received.end(),
                               [&](const Message& m) { return m.header.guid == query.header.guid; });
        });
    }
}

// Whether the kernel will take no more of what waits for a stalled link: the peer's window is shut
// (where the kernel says), all it was sent is acknowledged, some waits behind the shut window, and
// there is no room for more. Until then it may still take bytes, and the count of what waits drops.
bool KernelTakesNoMore(const QTcpSocket& socket)
{
    const int fd = int(socket.socketDescriptor());
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return false;
    const bool windowKnown = size >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd;
    int queued = 0;
    int unsent = 0;
    pollfd writable{fd, POLLOUT, 0};
    return (!windowKnown || info.tcpi_snd_wnd == 0) && ioctl(fd, SIOCOUTQ, &queued) == 0 &&
           ioctl(fd, SIOCOUTQNSD, &unsent) == 0 && unsent > 0 && queued == unsent &&
           poll(&writable, 1, 0) == 0;
}

// How a walk is set off, and what it sends to every neighbour.
struct Walk {
    const char* name;
    MessageType sent;
    std::function<void(Node&, Neighbour& sender)> start;
};

class PeerWalks : public testing::TestWithParam<Walk> {};

TEST_P(PeerWalks, ANeighbourClosedInTheMiddleLeavesTheWalkAndTheNodeWhole)
{
    const Walk& c = GetParam();
    Node node;
    const quint16 port = node.engine.listenPort();
    // In the order the node keeps them: the walk reaches the stalled one between the others.
    Neighbour sender(port, "127.0.0.2");
    Neighbour stalled(port, "127.0.0.3", kKernelBufferBytes);
    Neighbour after(port, "127.0.0.4");
    ASSERT_TRUE(sender.connection->isEstablished() && stalled.connection->isEstablished() &&
                after.connection->isEstablished());
    Connection* stalledSide = node.sideOf(stalled);
    ASSERT_TRUE(stalledSide);
    stalledSide->socket()->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kKernelBufferBytes);
    stalled.stopReading();
    const qint64 cap = Connection::Settings{}.maxUnsentBytes;
    // The kernels take what they can hold over a while (a window probe may find room long after):
    // the brink is reached once they take no more, or the walk's message might fit after all.
    FillToTheBrink(sender, after, stalledSide, cap);
    waitUntil([&] { return KernelTakesNoMore(*stalledSide->socket()); }, 30000);
    ASSERT_TRUE(KernelTakesNoMore(*stalledSide->socket()))
        << "the kernels hold the stalled link's bytes still";
    FillToTheBrink(sender, after, stalledSide, cap);
    ASSERT_TRUE(KernelTakesNoMore(*stalledSide->socket()));
    ASSERT_GT(stalledSide->unsentBytes(), cap - MessageHeader::Size) << "within a message of the cap";
    ASSERT_TRUE(stalledSide->isEstablished());

    // The node frees the connection once it has left the peer list.
    bool dropped = false;
    QObject::connect(stalledSide, &Connection::closed, [&dropped] { dropped = true; });
    const qsizetype before = after.received.size();
    c.start(node, sender);
    waitUntil([&] { return dropped && after.got(c.sent, before); }, 10000);
    EXPECT_TRUE(dropped) << "the stalled neighbour is dropped";
    EXPECT_TRUE(after.got(c.sent, before)) << "the peer after it is still sent to";
    EXPECT_TRUE(node.sideOf(sender)->isEstablished() && node.sideOf(after)->isEstablished());

    QueryPayload search;
    search.text = QStringLiteral("band song");
    sender.received.clear();
    sender.connection->send(Message{{NewGuid(), Query, 1, 0, 0}, search.encode()});
    waitUntil([&] { return sender.got(QueryHit, 0); });
    EXPECT_TRUE(sender.got(QueryHit, 0)) << "the node answers on";
}

INSTANTIATE_TEST_SUITE_P(
    Walks, PeerWalks,
    testing::Values(Walk{"QueryPassedOn", Query,
                         [](Node&, Neighbour& sender) { sender.connection->send(PaddedQuery(64, 2)); }},
                    Walk{"OwnSearch", Query,
                         [](Node& node, Neighbour&) { node.engine.query(QStringLiteral("zzqx")); }},
                    // Once a leaf's table came, the node's own goes to the neighbours that exchange them.
                    Walk{"RouteTable", RouteTable,
                         [](Node& node, Neighbour&) {
                             node.engine.settings.routeTableResendMilliseconds = 0;
                             auto* socket = new QTcpSocket;
                             socket->bind(QHostAddress(QStringLiteral("127.0.0.5")), 0);
                             socket->connectToHost(QHostAddress::LocalHost, node.engine.listenPort());
                             auto* leaf =
                                 new Connection(socket, Connection::Role::Initiator, {}, &node.engine);
                             QObject::connect(leaf, &Connection::established, [leaf] {
                                 QueryRouteTable table;
                                 table.addKeywords(QStringLiteral("leaf words"));
                                 for (const Message& m : table.messages())
                                     leaf->send(m);
                             });
                         }},
                    Walk{"KeepAlivePings", Ping,
                         [](Node& node, Neighbour&) { node.engine.settings.pingAfterMilliseconds = 200; }}),
    [](const testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

} // namespace
