// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/networkengine.h"

#include "gnutella/net/incomingconnections.h"
#include "gnutella/net/peerlist.h"
#include "gnutella/net/pushservice.h"
#include "gnutella/net/queryrouting.h"
#include "gnutella/net/reachability.h"
#include "gnutella/net/sharing.h"
#include "gnutella/net/tlslinks.h"
#include "gnutella/transfer/browseclient.h"

#include <algorithm>

namespace gnutella {

NetworkEngine::NetworkEngine(HostCache& cache, QObject* parent)
    : QObject(parent), m_context(settings, cache, *this),
      m_incoming(new IncomingConnections(m_context, this)), m_reachability(new Reachability(m_context, this)),
      m_tls(new TlsLinks(m_context, this)), m_peerList(new PeerList(m_context, this)),
      m_pushes(new PushService(m_context, givHandler, this)), m_sharing(new Sharing(m_context, this)),
      m_queries(new QueryRouting(m_context, this))
{
    m_features = {m_incoming, m_reachability, m_tls, m_peerList, m_pushes, m_sharing, m_queries};
    // What comes in on the listening port, asked in this order; TLS first, as what a TLS link
    // says inside is asked again.
    m_incoming->setSocketMaker([this] { return m_tls->acceptedSocket(); });
    m_incoming->add(m_tls->hellos());
    m_incoming->add(m_reachability->connectBacks());
    m_incoming->add(m_pushes->proxyRequests());
    m_incoming->add(m_pushes->givLines());
    m_incoming->add(m_sharing->requests());
    m_incoming->add(m_peerList->handshakes());

    connect(m_incoming, &IncomingConnections::listeningOn, m_tls, &TlsLinks::listeningOn);
    connect(m_incoming, &IncomingConnections::listeningOn, m_reachability, &Reachability::listeningOn);
    connect(m_incoming, &IncomingConnections::listeningOn, m_peerList, &PeerList::keepUp);
    connect(m_incoming, &IncomingConnections::reachedFrom, m_reachability, &Reachability::reachedFrom);
    connect(m_reachability, &Reachability::changed, this, &NetworkEngine::reachabilityChanged);
    connect(m_pushes, &PushService::proxiesChanged, this, &NetworkEngine::reachabilityChanged);
    connect(m_peerList, &PeerList::disconnected, this, &NetworkEngine::disconnected);
    // The proxies a hit names are kept before anyone hears of the hit, who may push at once.
    connect(m_queries, &QueryRouting::hitArrived, this,
            [this](const QByteArray& guid, const QueryHitPayload& hit, uint32_t ownAddress) {
                m_pushes->learnProxies(hit, ownAddress);
                emit hitReceived(guid, hit);
            });
}

NetworkEngine::~NetworkEngine()
{
    for (auto& peer : m_context.peers)
        peer->connection->disconnect(this);
    // The features go, the last registered first, while the context they share still exists.
    for (auto feature = m_features.rbegin(); feature != m_features.rend(); ++feature)
        delete *feature;
}

bool NetworkEngine::listen(const QHostAddress& address, quint16 port)
{
    return m_incoming->listen(address, port);
}

quint16 NetworkEngine::listenPort() const
{
    return m_incoming->listenPort();
}

void NetworkEngine::rescanShares()
{
    m_sharing->rescan();
}

void NetworkEngine::rescanSharesInBackground()
{
    m_sharing->rescanInBackground();
}

bool NetworkEngine::scanningShares() const
{
    return m_sharing->scanning();
}

void NetworkEngine::fileLanded(const QString& path)
{
    m_sharing->fileLanded(path);
}

void NetworkEngine::setUploadLimit(qint64 bytesPerSecond)
{
    m_sharing->setUploadLimit(bytesPerSecond);
}

void NetworkEngine::setListenWhenConnected(bool on)
{
    m_reachability->setListenWhenConnected(on);
}

bool NetworkEngine::firewalled() const
{
    return m_reachability->firewalled();
}

uint32_t NetworkEngine::externalIp() const
{
    return m_reachability->externalIp();
}

quint16 NetworkEngine::externalPort() const
{
    return m_reachability->ownPort();
}

bool NetworkEngine::confirmedReachable() const
{
    return m_reachability->confirmedReachable();
}

void NetworkEngine::connectNetwork()
{
    m_peerList->connectNetwork();
}

void NetworkEngine::connectTo(const HostAddress& host)
{
    m_peerList->connectTo(host);
}

void NetworkEngine::disconnectNetwork()
{
    m_peerList->disconnectNetwork();
}

bool NetworkEngine::running() const
{
    return m_peerList->running();
}

int NetworkEngine::nodeCount() const
{
    return int(std::ranges::count_if(m_context.peers,
                                     [](const auto& peer) { return peer->connection->isEstablished(); }));
}

QByteArray NetworkEngine::query(const QString& text, const QList<QByteArray>& urns, QByteArray guid)
{
    return m_queries->query(text, urns, std::move(guid));
}

void NetworkEngine::forgetQuery(const QByteArray& guid)
{
    m_queries->forgetQuery(guid);
}

bool NetworkEngine::browse(const QByteArray& guid, const HostAddress& host)
{
    if (m_browses >= MaxBrowses || m_context.isOwnAddress(host))
        return false;
    ++m_browses;
    auto* client = new BrowseClient(host, settings.userAgent, this);
    connect(client, &BrowseClient::hitReceived, this,
            [this, guid](const QueryHitPayload& hit) { emit hitReceived(guid, hit); });
    connect(client, &BrowseClient::finished, this, [this, client] {
        --m_browses;
        client->deleteLater();
    });
    client->start();
    return true;
}

void NetworkEngine::setResultsKept(const QByteArray& guid, int kept)
{
    m_queries->setResultsKept(guid, kept);
}

quint64 NetworkEngine::queriesReceived() const
{
    return m_queries->queriesReceived();
}

quint64 NetworkEngine::queriesSent() const
{
    return m_queries->queriesSent();
}

bool NetworkEngine::sendPush(const QByteArray& serventGuid, uint32_t index)
{
    return m_pushes->sendPush(serventGuid, index);
}

QList<HostAddress> NetworkEngine::pushProxies() const
{
    return m_pushes->pushProxies();
}

quint64 NetworkEngine::proxiedPushes() const
{
    return m_pushes->proxiedPushes();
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
    for (const PeerFeature* feature : m_features)
        feature->addHeaders(s);
    return s;
}

void NetworkEngine::onEstablished(Connection* connection)
{
    Peer* peer = m_context.peerOf(connection);
    if (!peer)
        return;
    peer->ultrapeer = connection->peerIsUltrapeer();
    for (PeerFeature* feature : m_features)
        feature->readHeaders(*peer, connection->peerHeaders());
    for (PeerFeature* feature : m_features)
        feature->established(*peer);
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
        for (PeerFeature* feature : m_features)
            feature->closed(*closed);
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
    for (PeerFeature* feature : m_features)
        if (feature->message(*peer, message))
            return;
}

} // namespace gnutella
