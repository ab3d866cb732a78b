#include "gnutella/net/networkengine.h"

#include "gnutella/net/addresspolicy.h"
#include "gnutella/net/clock.h"
#include "gnutella/transfer/httphead.h"
#include "gnutella/net/pushproxyclient.h"
#include "gnutella/protocol/proxiedpush.h"
#include "gnutella/protocol/pushproxymessages.h"
#include "gnutella/protocol/query.h"
#include "gnutella/protocol/vendormessage.h"
#include "gnutella/transfer/browseclient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

namespace gnutella {

namespace {
constexpr int kMaxRoutes = 20000;
constexpr int kQueryTtl = 3;
constexpr int kMaxTtlPlusHops = 7;
constexpr size_t kRecordsPerHit = 50;
constexpr qint64 kRouteWindowMs = 60 * 1000;
constexpr int kMostRouteResets = 2; // in the window
constexpr int kMostRouteTables = 2; // tables' worth of patch entries in the window
constexpr int kMostDynamicQueries = 2000; // under way at once, from all our leaves
constexpr int kMostQueriesPerLeaf = 20;
} // namespace

NetworkEngine::NetworkEngine(HostCache& cache, QObject* parent)
    : QObject(parent), m_context(settings, cache, *this), m_incoming(new IncomingConnections(m_context, this)),
      m_reachability(new Reachability(m_context, this)), m_peerList(new PeerList(m_context, this)),
      m_pushes(new PushService(m_context, givHandler, this)),
      m_sharing(new Sharing(m_context, this)),
      m_features{m_incoming, m_reachability, m_peerList, m_pushes, m_sharing}, m_routes(kMaxRoutes)
{
    connect(m_incoming, &IncomingConnections::listeningOn, m_reachability, &Reachability::listeningOn);
    connect(m_incoming, &IncomingConnections::listeningOn, m_peerList, &PeerList::keepUp);
    connect(m_peerList, &PeerList::disconnected, this, &NetworkEngine::disconnected);
    connect(m_pushes, &PushService::proxiesChanged, this, &NetworkEngine::reachabilityChanged);
    connect(m_reachability, &Reachability::changed, this, &NetworkEngine::reachabilityChanged);
    // What comes in on the listening port, asked in this order.
    m_incoming->add(m_reachability->connectBacks());
    m_incoming->add(m_pushes->proxyRequests());
    m_incoming->add(m_pushes->givLines());
    m_incoming->add(m_sharing->requests());
    m_incoming->add(m_peerList->handshakes());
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

bool NetworkEngine::sendPush(const QByteArray& serventGuid, uint32_t index)
{
    return m_pushes->sendPush(serventGuid, index);
}

quint64 NetworkEngine::proxiedPushes() const
{
    return m_pushes->proxiedPushes();
}

QList<HostAddress> NetworkEngine::pushProxies() const
{
    return m_pushes->pushProxies();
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

void NetworkEngine::connectNetwork()
{
    m_peerList->connectNetwork();
}

void NetworkEngine::connectTo(const HostAddress& host)
{
    m_peerList->connectTo(host);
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
    connect(connection, &Connection::closed, this, [this, connection] { onClosed(connection); });
    connect(connection, &Connection::refused, this, [this](const QList<HostAddress>& hosts) {
        for (const HostAddress& host : hosts)
            m_context.learnHost(HostCache::Ultrapeers, host);
    });
    connect(connection, &Connection::messageReceived, this,
            [this, connection](const Message& message) { onMessage(connection, message); });
}

int NetworkEngine::nodeCount() const
{
    int count = 0;
    for (const auto& peer : m_context.peers)
        if (peer->connection->isEstablished())
            ++count;
    return count;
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
    m_routes.forget(connection);
    // Copied: a query that ends here leaves the table at once.
    for (DynamicQuery* dynamic : m_dynamicQueries.values())
        dynamic->forget(connection);
    // Out of the list before the features hear of it, so that none counts or uses it any more.
    std::unique_ptr<Peer> closed;
    if (const auto it = std::ranges::find(m_context.peers, connection, [](const auto& p) { return p->connection; });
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

void NetworkEngine::disconnectNetwork()
{
    m_peerList->disconnectNetwork();
}

bool NetworkEngine::running() const
{
    return m_peerList->running();
}

bool NetworkEngine::firewalled() const
{
    return m_reachability->firewalled();
}

quint16 NetworkEngine::externalPort() const
{
    return m_reachability->ownPort();
}

bool NetworkEngine::confirmedReachable() const
{
    return m_reachability->confirmedReachable();
}

uint32_t NetworkEngine::externalIp() const
{
    return m_reachability->externalIp();
}

void NetworkEngine::onMessage(Connection* connection, const Message& message)
{
    Peer* peer = m_context.peerOf(connection);
    if (!peer)
        return;
    peer->lastHeard.start();
    const MessageHeader& h = message.header;
    // Absurd hop counts are not passed on, nor answered.
    if (int(h.ttl) + int(h.hops) > kMaxTtlPlusHops + 3)
        return;
    if (h.type == Bye) {
        connection->close();
        return;
    }
    for (PeerFeature* feature : m_features)
        if (feature->message(*peer, message))
            return;
    switch (h.type) {
    case Query:
        handleQuery(*peer, message);
        break;
    case QueryHit:
        handleHit(connection, message);
        break;
    case RouteTable:
        // Only a leaf's table decides what reaches it; from anyone else it means nothing.
        if (settings.ultrapeer && !peer->ultrapeer && !applyRouteTable(*peer, message.payload))
            connection->close("Too many route table updates");
        break;
    case Vendor:
        handleVendor(*peer, message);
        break;
    case StandardVendor:
        handleVendor(*peer, message);
        break;
    default:
        break; // unknown types are skipped
    }
}

bool NetworkEngine::applyRouteTable(Peer& peer, const QByteArray& payload)
{
    // A leaf sends its table when it connects and again now and then as its files change: a
    // few resets and a few tables' worth of patch entries a minute are plenty.
    if (!peer.routeWindow.isValid() || peer.routeWindow.hasExpired(kRouteWindowMs)) {
        peer.routeWindow.start();
        peer.routeResets = 0;
        peer.routeEntriesBefore = peer.table.entriesApplied();
    }
    if (!payload.isEmpty() && payload[0] == 0 && ++peer.routeResets > kMostRouteResets)
        return false;
    if (!peer.table.apply(payload))
        return false;
    return peer.table.entriesApplied() - peer.routeEntriesBefore <=
           qint64(kMostRouteTables) * std::max<qint64>(peer.table.size(), QueryRouteTable::DefaultSize);
}

void NetworkEngine::handleQuery(Peer& from, const Message& message)
{
    // A leaf's ultrapeer sends it only what its table lets through; leaves never route.
    if (m_routes.contains(message.header.guid) || m_ownQueries.contains(message.header.guid))
        return;
    const auto query = QueryPayload::decode(message.payload);
    if (!query)
        return;
    m_routes.remember(message.header.guid, from.connection);
    ++m_queriesReceived;

    const auto matches = m_context.shares.match(query->text, query->urns, settings.maxHitsPerQuery);
    if (!matches.empty()) {
        QueryHitPayload hit;
        hit.port = m_context.ownPort();
        hit.ip = m_context.ownIp();
        // Without a listening socket the file can only be had by a push.
        hit.needsPush = m_context.firewalled();
        if (hit.needsPush) {
            const QList<HostAddress> proxies = pushProxies();
            hit.pushProxies.assign(proxies.begin(), proxies.end());
        }
        hit.speed = 1000;
        hit.vendor = settings.vendor;
        hit.serventGuid = m_context.serventGuid;
        // Hits of a few records each; they carry the query's GUID, which is how they find
        // their way back.
        for (size_t first = 0; first < matches.size(); first += kRecordsPerHit) {
            hit.results.clear();
            for (size_t i = first; i < std::min(matches.size(), first + kRecordsPerHit); ++i)
                hit.results.push_back({matches[i]->index, matches[i]->size, matches[i]->name,
                                       matches[i]->sha1Urn, matches[i]->tigerRoot, matches[i]->audio});
            from.connection->send(Message{
                {message.header.guid, QueryHit, uint8_t(int(message.header.hops) + 1), 0, 0},
                hit.encode()});
        }
    }
    if (!settings.ultrapeer)
        return;
    // A query of one of our leaves goes to our ultrapeers dynamically, not to all at once.
    const bool fromLeaf = !from.ultrapeer && settings.dynamicQuerying;
    if (fromLeaf)
        queryForLeaf(from, message, int(matches.size()));
    // Leaves are the last hop of their ultrapeer: a query that reaches it with its last TTL
    // still goes to the leaves whose tables may match it, but no further ultrapeer.
    Message forward = message;
    forward.header.ttl = uint8_t(std::max(message.header.ttl - 1, 1));
    forward.header.hops = uint8_t(message.header.hops + 1);
    for (const auto& peer : m_context.peers) {
        if (peer->connection == from.connection || !peer->connection->isEstablished())
            continue;
        if (peer->ultrapeer) {
            if (message.header.ttl > 1 && !fromLeaf) {
                peer->connection->send(forward);
                ++m_queriesSent;
            }
        } else if (peer->table.received() ? peer->table.mayMatch(query->text, query->urns)
                                          : true) {
            // Leaves get the query with TTL 1: they answer, they do not route.
            Message toLeaf = forward;
            toLeaf.header.ttl = 1;
            peer->connection->send(toLeaf);
            ++m_queriesSent;
        }
    }
}

void NetworkEngine::handleHit(Connection* from, const Message& message)
{
    const QByteArray& guid = message.header.guid;
    if (const auto own = m_ownQueries.find(guid); own != m_ownQueries.end()) {
        if (const auto hit = QueryHitPayload::decode(message.payload)) {
            own->arrived += int(hit->results.size());
            m_pushes->learnProxies(*hit, from->socket()->localAddress().toIPv4Address());
            emit hitReceived(guid, *hit);
        }
        return;
    }
    Connection* route = m_routes.route(guid);
    if (!route || message.header.ttl <= 1)
        return;
    if (DynamicQuery* dynamic = m_dynamicQueries.value(guid); dynamic && dynamic->leaf() == route)
        dynamic->addResults(message.payload.isEmpty() ? 0 : static_cast<unsigned char>(message.payload[0]));
    Message back = message;
    back.header.ttl = uint8_t(message.header.ttl - 1);
    back.header.hops = uint8_t(message.header.hops + 1);
    route->send(back);
}

QByteArray NetworkEngine::query(const QString& text, const QList<QByteArray>& urns, QByteArray guid)
{
    QueryPayload payload;
    // A leaf's ultrapeer may ask how many results we have kept, and stop early.
    payload.flags = QueryUsesFlags | QueryGgepH | (m_context.firewalled() ? QueryFirewalled : 0) |
                    (settings.ultrapeer ? 0 : QueryLeafGuided);
    payload.text = text;
    payload.urns = urns;
    if (guid.size() != 16)
        guid = NewGuid();
    m_ownQueries.insert(guid, {});
    const Message message{{guid, Query, uint8_t(kQueryTtl), 0, 0}, payload.encode()};
    for (const auto& peer : m_context.peers)
        if (peer->connection->isEstablished())
            peer->connection->send(message);
    return guid;
}

void NetworkEngine::forgetQuery(const QByteArray& guid)
{
    m_ownQueries.remove(guid);
}

quint64 NetworkEngine::queriesSent() const
{
    quint64 sent = m_queriesSent + m_dynamicQueriesSent;
    for (const DynamicQuery* dynamic : m_dynamicQueries)
        sent += quint64(dynamic->messagesSent());
    return sent;
}

void NetworkEngine::setResultsKept(const QByteArray& guid, int kept)
{
    if (const auto own = m_ownQueries.find(guid); own != m_ownQueries.end())
        own->kept = kept;
}

void NetworkEngine::handleVendor(Peer& from, const Message& message)
{
    const auto vendor = VendorMessage::decode(message.payload);
    if (!vendor)
        return;
    if (vendor->isQueryStatusRequest() && from.ultrapeer && !settings.ultrapeer) {
        // Our ultrapeer asks about one of our queries; a query we dropped wants nothing more.
        const auto own = m_ownQueries.constFind(message.header.guid);
        const int kept = own == m_ownQueries.constEnd() ? VendorMessage::StopQuery
                         : own->kept >= 0             ? own->kept
                                                      : own->arrived;
        from.connection->send(Message{{message.header.guid, Vendor, 1, 0, 0},
                                      VendorMessage::queryStatusResponse(kept).encode()});
    } else if (const auto kept = vendor->queryStatus()) {
        DynamicQuery* dynamic = m_dynamicQueries.value(message.header.guid);
        if (dynamic && dynamic->leaf() == from.connection)
            dynamic->leafKept(*kept);
    }
}

void NetworkEngine::queryForLeaf(Peer& leaf, const Message& message, int matches)
{
    // Bounded per leaf and in all: a leaf that floods queries gets no more sent on.
    if (m_dynamicQueries.size() >= kMostDynamicQueries ||
        std::count_if(m_dynamicQueries.cbegin(), m_dynamicQueries.cend(),
                      [&](const DynamicQuery* q) { return q->leaf() == leaf.connection; }) >= kMostQueriesPerLeaf)
        return;
    const auto neighbours = [this, leaf = leaf.connection] {
        QList<DynamicQuery::Neighbour> list;
        for (const auto& peer : m_context.peers)
            if (peer->ultrapeer && peer->connection->isEstablished() && peer->connection != leaf)
                list << DynamicQuery::Neighbour{peer->connection,
                                                peer->connection->peerHeaders().header("X-Degree").trimmed().toInt()};
        return list;
    };
    auto* dynamic = new DynamicQuery(message, leaf.connection, settings.dynamicQuery, neighbours, this);
    dynamic->addResults(matches);
    const QByteArray guid = message.header.guid;
    m_dynamicQueries.insert(guid, dynamic);
    connect(dynamic, &DynamicQuery::finished, this, [this, guid, dynamic] {
        m_dynamicQueriesSent += quint64(dynamic->messagesSent());
        if (m_dynamicQueries.value(guid) == dynamic)
            m_dynamicQueries.remove(guid);
        dynamic->deleteLater();
    });
    dynamic->start();
}

} // namespace gnutella
