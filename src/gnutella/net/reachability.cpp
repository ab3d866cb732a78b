// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/reachability.h"

#include "gnutella/net/clock.h"
#include "gnutella/net/hostdial.h"
#include "gnutella/net/networkcontext.h"
#include "gnutella/protocol/connectback.h"

#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

namespace gnutella {

namespace {
constexpr int kMostOwnIps = 64;
constexpr int kMostConnectBacks = 4; // connections out for connect-backs at once
constexpr int kConnectBackMs = 5000;
// However often its peer reconnects, an address gets one connect-back in a few minutes, and
// never to a port below 1024, where no servent listens but other services do.
constexpr qint64 kConnectBackRestMs = 5 * 60 * 1000;
constexpr quint16 kLowestConnectBackPort = 1024;
} // namespace

Reachability::Reachability(NetworkContext& context, QObject* parent)
    : PeerFeature(parent), m_context(context), m_connectedBack(kConnectBackRestMs)
{
    connect(&m_portMapper, &PortMapper::mapped, this, &Reachability::onMapped);
    context.offer<OwnAddress>(*this);
}

void Reachability::attach(IncomingConnections& incoming)
{
    incoming.add(connectBacks());
    connect(&incoming, &IncomingConnections::listeningOn, this, &Reachability::listeningOn);
    connect(&incoming, &IncomingConnections::reachedFrom, this, &Reachability::reachedFrom);
}

IncomingConnections::Recogniser Reachability::connectBacks()
{
    IncomingConnections::Recogniser recogniser;
    // A connect-back's two bytes are all its host sends.
    recogniser.turn = 20;
    recogniser.leastBytes = 2;
    recogniser.mostBytes = 2;
    recogniser.recognise = [](const QByteArray& start) {
        return start.startsWith(ConnectBackGreeting) ? IncomingConnections::Verdict::Mine
                                                     : IncomingConnections::Verdict::NotMine;
    };
    recogniser.take = [this](QTcpSocket* socket, const IncomingConnections::Head&) {
        // A connect-back came through: hosts can reach our port.
        socket->deleteLater();
        if (!ExternalAddress::isPrivate(socket->peerAddress().toIPv4Address())) {
            m_external.confirmReachable();
            report();
        }
    };
    return recogniser;
}

void Reachability::listeningOn(const QHostAddress& address)
{
    m_ownIps.insert(address.toIPv4Address());
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::Any)
        for (const QHostAddress& own : QNetworkInterface::allAddresses())
            if (own.protocol() == QAbstractSocket::IPv4Protocol && m_ownIps.size() < kMostOwnIps)
                m_ownIps.insert(own.toIPv4Address());
    if (m_context.settings.mapPort && !address.isLoopback())
        m_portMapper.start(port().listenPort());
    report();
}

void Reachability::reachedFrom(const QHostAddress& address)
{
    // A host of a private or carrier-shared network, or this machine, may be on our side of
    // the router: only a public address proves the way in.
    if (m_external.confirmedReachable() || !ExternalAddress::isPublic(address.toIPv4Address()))
        return;
    m_external.confirmReachable();
    report();
}

void Reachability::setListenWhenConnected(bool on)
{
    m_context.settings.listenWhenConnected = on;
    if (!on || port().listening())
        return;
    for (const auto& peer : m_context.peers)
        if (peer->connection->isEstablished() && peer->ultrapeer) {
            if (port().listen(peer->connection->socket()->localAddress(), 0))
                requestConnectBack(peer->connection);
            return;
        }
}

uint32_t Reachability::ownIp() const
{
    if (const uint32_t external = m_external.address())
        return external;
    return port().listenAddress().toIPv4Address();
}

quint16 Reachability::ownPort() const
{
    // The router may forward another public port to ours.
    return m_external.mappedPort() ? m_external.mappedPort() : port().listenPort();
}

bool Reachability::firewalled() const
{
    return m_external.firewalled(port().listenAddress().toIPv4Address(), port().listenPort());
}

HostAddress Reachability::ownNodeOn(const QTcpSocket& link) const
{
    const uint32_t ip =
        m_external.addressFor(port().listenAddress().toIPv4Address(), link.localAddress().toIPv4Address());
    // Not listening, the link's own port stands in: hosts are told to push anyway.
    return HostAddress{ip, port().listening() ? ownPort() : link.localPort()};
}

bool Reachability::needsPush(const HostAddress& named) const
{
    return m_external.needsPush(named.ip, port().listenAddress().toIPv4Address(), port().listenPort());
}

bool Reachability::isOwnAddress(const HostAddress& host) const
{
    return port().listening() && host.port == port().listenPort() && m_ownIps.contains(host.ip);
}

QList<HostAddress> Reachability::ownAddresses() const
{
    QList<HostAddress> own;
    if (port().listening())
        for (const uint32_t ip : m_ownIps)
            own << HostAddress{ip, port().listenPort()};
    return own;
}

void Reachability::addHeaders(Connection::Settings& ours) const
{
    ours.listenAddress = HostAddress{ownIp(), port().listenPort()};
}

void Reachability::established(Peer& peer)
{
    Connection* connection = peer.connection;
    // How peers see us: a connection back to that address would be to ourselves.
    if (const auto seen = ParseHostAddress(connection->peerHeaders().header("Remote-IP"));
        seen && m_ownIps.size() < kMostOwnIps)
        m_ownIps.insert(seen->ip);
    // Listening where the first ultrapeer reached us, before asking it to connect back.
    if (m_context.settings.listenWhenConnected && !port().listening() && peer.ultrapeer)
        port().listen(connection->socket()->localAddress(), 0);
    learnOwnAddress(connection);
    if (peer.ultrapeer)
        requestConnectBack(connection);
}

bool Reachability::message(Peer& peer, const Message& message)
{
    if (message.header.type != Vendor)
        return false;
    const auto request = ConnectBackRequest::decode(message.payload);
    if (!request)
        return false;
    answerConnectBack(peer, *request);
    return true;
}

void Reachability::report()
{
    const std::tuple<bool, uint32_t, quint16> now{firewalled(), externalIp(), ownPort()};
    if (now != m_reported) {
        m_reported = now;
        emit changed();
    }
}

void Reachability::onMapped(const QHostAddress& address, quint16 port)
{
    m_external.setMapped(address.toIPv4Address(), port);
    report();
}

void Reachability::learnOwnAddress(Connection* connection)
{
    if (const auto seen = ParseHostAddress(connection->peerHeaders().header("Remote-IP").trimmed()))
        m_external.reportedBy(connection->socket()->peerAddress().toIPv4Address(), seen->ip);
    report();
}

void Reachability::requestConnectBack(Connection* connection)
{
    // Until one has come through; peers that do not know the message skip it.
    if (!port().listening() || m_external.confirmedReachable())
        return;
    connection->send(Message{{NewGuid(), Vendor, 1, 0, 0}, ConnectBackRequest{port().listenPort()}.encode()});
}

void Reachability::answerConnectBack(Peer& peer, const ConnectBackRequest& request)
{
    // One answer per connection, a few at once: a peer cannot make us connect anywhere else
    // than to itself, nor often.
    if (peer.connectBackAnswered || m_connectBacks >= kMostConnectBacks ||
        request.port < kLowestConnectBackPort)
        return;
    peer.connectBackAnswered = true;
    if (!m_connectedBack.take(peer.address.ip, now(), 1))
        return;
    ++m_connectBacks;
    // Over TLS where the peer's port takes it, as a connect-back shows the port as peers reach it.
    auto* dial = new HostDial(
        m_context, HostAddress{peer.connection->socket()->peerAddress().toIPv4Address(), request.port},
        kConnectBackMs, this);
    connect(dial, &QObject::destroyed, this, [this] { --m_connectBacks; });
    connect(dial, &HostDial::ready, this, [](QTcpSocket* socket) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
        // However the peer takes it, the greeting is the connection's last word.
        QTimer::singleShot(kConnectBackMs, socket, &QObject::deleteLater);
        socket->write(ConnectBackGreeting, 2);
        socket->disconnectFromHost();
    });
}

} // namespace gnutella
