// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/networkengine.h"

#include "gnutella/net/dialling.h"

#include "gnutella/net/hostbrowsing.h"
#include "gnutella/net/incomingconnections.h"
#include "gnutella/net/peerlist.h"
#include "gnutella/net/pushservice.h"
#include "gnutella/net/queryrouting.h"
#include "gnutella/net/reachability.h"
#include "gnutella/net/sharing.h"

#include <algorithm>

namespace gnutella {

NetworkEngine::NetworkEngine(HostCache& cache, QObject* parent)
    : QObject(parent), m_context(settings, cache, givHandler), m_features(m_context, this)
{
    m_context.offer<PeerIntake>(*this);
    connect(&m_features.get<Reachability>(), &Reachability::changed, this,
            &NetworkEngine::reachabilityChanged);
    connect(&m_features.get<PushService>(), &PushService::proxiesChanged, this,
            &NetworkEngine::reachabilityChanged);
    connect(&m_features.get<PeerList>(), &PeerList::disconnected, this, &NetworkEngine::disconnected);
    connect(&m_features.get<PeerList>(), &PeerList::statusChanged, this, &NetworkEngine::statusChanged);
    connect(&m_features.get<QueryRouting>(), &QueryRouting::hitArrived, this, &NetworkEngine::hitReceived);
    connect(&m_features.get<HostBrowsing>(), &HostBrowsing::hitArrived, this, &NetworkEngine::hitReceived);
}

NetworkEngine::~NetworkEngine()
{
    for (auto& peer : m_context.peers)
        peer->connection->disconnect(this);
}

bool NetworkEngine::listen(const QHostAddress& address, quint16 port)
{
    return m_features.get<IncomingConnections>().listen(address, port);
}

quint16 NetworkEngine::listenPort() const
{
    return m_features.get<IncomingConnections>().listenPort();
}

void NetworkEngine::rescanShares()
{
    m_features.get<Sharing>().rescan();
}

void NetworkEngine::rescanSharesInBackground()
{
    m_features.get<Sharing>().rescanInBackground();
}

bool NetworkEngine::scanningShares() const
{
    return m_features.get<Sharing>().scanning();
}

void NetworkEngine::fileLanded(const QString& path)
{
    m_features.get<Sharing>().fileLanded(path);
}

void NetworkEngine::setUploadLimit(qint64 bytesPerSecond)
{
    m_features.get<Sharing>().setUploadLimit(bytesPerSecond);
}

void NetworkEngine::setListenWhenConnected(bool on)
{
    m_features.get<Reachability>().setListenWhenConnected(on);
}

bool NetworkEngine::firewalled() const
{
    return m_features.get<Reachability>().firewalled();
}

uint32_t NetworkEngine::externalIp() const
{
    return m_features.get<Reachability>().externalIp();
}

quint16 NetworkEngine::externalPort() const
{
    return m_features.get<Reachability>().ownPort();
}

bool NetworkEngine::confirmedReachable() const
{
    return m_features.get<Reachability>().confirmedReachable();
}

void NetworkEngine::connectNetwork()
{
    m_features.get<PeerList>().connectNetwork();
}

void NetworkEngine::connectTo(const HostAddress& host)
{
    m_features.get<PeerList>().connectTo(host);
}

void NetworkEngine::addHost(const HostAddress& host)
{
    m_features.get<PeerList>().addHost(host);
}

void NetworkEngine::disconnectNetwork()
{
    m_features.get<PeerList>().disconnectNetwork();
}

bool NetworkEngine::running() const
{
    return m_features.get<PeerList>().running();
}

NetworkStatus NetworkEngine::status() const
{
    return m_features.get<PeerList>().status();
}

qint64 NetworkEngine::nextRoundAt() const
{
    return m_features.get<PeerList>().nextRoundAt();
}

int NetworkEngine::nodeCount() const
{
    return int(std::ranges::count_if(m_context.peers,
                                     [](const auto& peer) { return peer->connection->isEstablished(); }));
}

QByteArray NetworkEngine::query(const QString& text, const QList<QByteArray>& urns, QByteArray guid)
{
    return m_features.get<QueryRouting>().query(text, urns, std::move(guid));
}

void NetworkEngine::forgetQuery(const QByteArray& guid)
{
    m_features.get<QueryRouting>().forgetQuery(guid);
}

bool NetworkEngine::browse(const QByteArray& guid, const HostAddress& host)
{
    return m_features.get<HostBrowsing>().browse(guid, host);
}

void NetworkEngine::setResultsKept(const QByteArray& guid, int kept)
{
    m_features.get<QueryRouting>().setResultsKept(guid, kept);
}

quint64 NetworkEngine::queriesReceived() const
{
    return m_features.get<QueryRouting>().queriesReceived();
}

quint64 NetworkEngine::queriesSent() const
{
    return m_features.get<QueryRouting>().queriesSent();
}

QTcpSocket* NetworkEngine::dial(const HostAddress& host)
{
    return m_context.use<Dialling>().dial(host);
}

bool NetworkEngine::sendPush(const QByteArray& serventGuid, uint32_t index)
{
    return m_features.get<PushService>().sendPush(serventGuid, index);
}

QList<HostAddress> NetworkEngine::pushProxies() const
{
    return m_features.get<PushService>().pushProxies();
}

quint64 NetworkEngine::proxiedPushes() const
{
    return m_features.get<PushService>().proxiedPushes();
}

void NetworkEngine::adopt(Connection* connection, const HostAddress& address, bool outgoing)
{
    auto peer = std::make_unique<Peer>();
    peer->connection = connection;
    peer->address = address;
    peer->outgoing = outgoing;
    if (outgoing)
        peer->listenAddress = address;
    peer->lastHeard.start();
    peer->lastPing.start();
    m_context.peers.push_back(std::move(peer));
    connect(connection, &Connection::established, this, [this, connection] { onEstablished(connection); });
    // A connection closes wherever a send finds its peer not reading, often in the middle of a
    // walk over the peers; it leaves the list on the next turn of the event loop, so that no walk
    // ever sees the list change under it, nor a peer it holds freed.
    connect(
        connection, &Connection::closed, this, [this, connection] { onClosed(connection); },
        Qt::QueuedConnection);
    connect(connection, &Connection::refused, this, [this](const QList<HostAddress>& hosts) {
        for (const HostAddress& host : hosts)
            m_context.learnHost(HostCache::Ultrapeers, host);
    });
    connect(connection, &Connection::messageReceived, this,
            [this, connection](const Message& message) { onMessage(connection, message); });
}

Connection::Settings NetworkEngine::connectionSettings() const
{
    Connection::Settings s;
    s.ultrapeer = settings.ultrapeer;
    s.userAgent = settings.userAgent;
    s.degree = settings.maxUltrapeers;
    s.requeries = settings.requeries;
    m_features.addHeaders(s);
    return s;
}

void NetworkEngine::onEstablished(Connection* connection)
{
    Peer* peer = m_context.peerOf(connection);
    if (!peer)
        return;
    peer->ultrapeer = connection->peerIsUltrapeer();
    m_features.established(*peer);
    emit nodesChanged(nodeCount());
}

void NetworkEngine::onClosed(Connection* connection)
{
    // Out of the list before the features hear of it, so that none counts or uses it any more.
    std::unique_ptr<Peer> closed;
    if (const auto it =
            std::ranges::find(m_context.peers, connection, [](const auto& p) { return p->connection; });
        it != m_context.peers.end()) {
        closed = std::move(*it);
        m_context.peers.erase(it);
    }
    connection->deleteLater();
    emit nodesChanged(nodeCount());
    if (closed)
        m_features.closed(*closed);
}

void NetworkEngine::onMessage(Connection* connection, const Message& message)
{
    Peer* peer = m_context.peerOf(connection);
    if (!peer)
        return;
    peer->lastHeard.start();
    const MessageHeader& h = message.header;
    // Absurd hop counts are not passed on, nor answered.
    if (int(h.ttl) + int(h.hops) > NetworkContext::MaxTtlPlusHops + 3)
        return;
    if (h.type == Bye) {
        connection->close();
        return;
    }
    // Unknown types are skipped.
    m_features.message(*peer, message);
}

} // namespace gnutella
