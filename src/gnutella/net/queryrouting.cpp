// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/queryrouting.h"

#include "gnutella/net/dialling.h"
#include "gnutella/net/networkcontext.h"
#include "gnutella/net/networklog.h"
#include "gnutella/net/ownaddress.h"
#include "gnutella/net/pushproxies.h"
#include "gnutella/protocol/vendormessage.h"

#include <QTcpSocket>
#include <algorithm>

namespace gnutella {

namespace {
constexpr int kMostQueryRoutes = 20000;
constexpr int kQueryTtl = 3;
constexpr size_t kRecordsPerHit = 50;
constexpr qint64 kRouteWindowMs = 60 * 1000;
constexpr int kMostRouteResets = 2;       // in the window
constexpr int kMostRouteTables = 2;       // tables' worth of patch entries in the window
constexpr int kMostDynamicQueries = 2000; // under way at once, from all our leaves
constexpr int kMostQueriesPerLeaf = 20;
} // namespace

QueryRouting::QueryRouting(NetworkContext& context, QObject* parent)
    : PeerFeature(parent), m_context(context), m_routes(kMostQueryRoutes)
{
}

QByteArray QueryRouting::query(const QString& text, const QList<QByteArray>& urns, QByteArray guid)
{
    QueryPayload payload;
    // A leaf's ultrapeer may ask how many results we have kept, and stop early.
    payload.flags = QueryUsesFlags | QueryGgepH |
                    (m_context.use<OwnAddress>().firewalled() ? QueryFirewalled : 0) |
                    (m_context.settings.ultrapeer ? 0 : QueryLeafGuided);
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

void QueryRouting::forgetQuery(const QByteArray& guid)
{
    m_ownQueries.remove(guid);
}

void QueryRouting::setResultsKept(const QByteArray& guid, int kept)
{
    if (const auto own = m_ownQueries.find(guid); own != m_ownQueries.end())
        own->kept = kept;
}

quint64 QueryRouting::queriesSent() const
{
    quint64 sent = m_queriesSent + m_dynamicQueriesSent;
    for (const DynamicQuery* dynamic : m_dynamicQueries)
        sent += quint64(dynamic->messagesSent());
    return sent;
}

void QueryRouting::readHeaders(Peer& peer, const HandshakeBlock& theirs)
{
    // Ultrapeers that both announce it send each other the tables of their leaves and shares.
    peer.exchangesTables = m_context.settings.ultrapeer && peer.ultrapeer &&
                           theirs.header("X-Ultrapeer-Query-Routing").trimmed().toDouble() >= 0.1;
}

void QueryRouting::closed(Peer& peer)
{
    m_routes.forget(peer.connection);
    // Copied: a query that ends here leaves the table at once.
    for (DynamicQuery* dynamic : m_dynamicQueries.values())
        dynamic->forget(peer.connection);
}

bool QueryRouting::message(Peer& peer, const Message& message)
{
    switch (message.header.type) {
    case Query:
        handleQuery(peer, message);
        return true;
    case QueryHit:
        handleHit(peer.connection, message);
        return true;
    case RouteTable:
        // Only the tables of leaves and of ultrapeers that exchange them decide what reaches
        // them; from anyone else a table means nothing.
        if (m_context.settings.ultrapeer && (!peer.ultrapeer || peer.exchangesTables) &&
            !applyRouteTable(peer, message.payload))
            peer.connection->close("Too many route table updates");
        return true;
    case Vendor:
    case StandardVendor:
        handleStatus(peer, message);
        return true;
    default:
        return false;
    }
}

bool QueryRouting::mayAnswer(const Peer& peer, const QueryPayload& query)
{
    return !peer.table.received() || peer.table.mayMatch(query.text, query.urns);
}

bool QueryRouting::applyRouteTable(Peer& peer, const QByteArray& payload)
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

void QueryRouting::handleQuery(Peer& from, const Message& message)
{
    // A leaf's ultrapeer sends it only what its table lets through; leaves never route.
    if (m_routes.contains(message.header.guid) || m_ownQueries.contains(message.header.guid))
        return;
    const auto query = QueryPayload::decode(message.payload);
    if (!query)
        return;
    m_routes.remember(message.header.guid, from.connection);
    ++m_queriesReceived;
    if (!from.ultrapeer)
        qCDebug(lcQueries).noquote() << "query from a leaf:" << query->text;

    const auto matches = m_context.shares.match(query->text, query->urns, m_context.settings.maxHitsPerQuery);
    if (!matches.empty())
        answerQuery(from, message, matches, (query->flags & QueryUsesFlags) && (query->flags & QueryGgepH));
    if (!m_context.settings.ultrapeer)
        return;
    // A query of one of our leaves goes to our ultrapeers dynamically, not to all at once.
    const bool fromLeaf = !from.ultrapeer && m_context.settings.dynamicQuerying;
    if (fromLeaf)
        queryForLeaf(from, message, *query, int(matches.size()));
    // Leaves are the last hop of their ultrapeer: a query that reaches it with its last TTL
    // still goes to the leaves whose tables may match it, but no further ultrapeer. One with a
    // TTL left for one more hop goes on to the ultrapeers whose tables, when they sent one, say
    // that they or their leaves may answer it.
    Message forward = message;
    forward.header.ttl = uint8_t(std::max(message.header.ttl - 1, 1));
    forward.header.hops = uint8_t(message.header.hops + 1);
    for (const auto& peer : m_context.peers) {
        if (peer->connection == from.connection || !peer->connection->isEstablished())
            continue;
        if (peer->ultrapeer) {
            if (message.header.ttl > 1 && !fromLeaf && (forward.header.ttl > 1 || mayAnswer(*peer, *query))) {
                peer->connection->send(forward);
                ++m_queriesSent;
            }
        } else if (mayAnswer(*peer, *query)) {
            // Leaves get the query with TTL 1: they answer, they do not route.
            Message toLeaf = forward;
            toLeaf.header.ttl = 1;
            peer->connection->send(toLeaf);
            ++m_queriesSent;
        }
    }
}

void QueryRouting::answerQuery(Peer& from, const Message& message,
                               const std::vector<const SharedIndex::File*>& matches, bool binaryHashes)
{
    QueryHitPayload hit;
    hit.binaryHashesOnly = binaryHashes;
    const HostAddress own = m_context.use<OwnAddress>().ownNodeOn(*from.connection->socket());
    hit.ip = own.ip;
    hit.port = own.port;
    hit.needsPush = m_context.use<OwnAddress>().needsPush(own);
    if (hit.needsPush) {
        const QList<HostAddress> proxies = m_context.use<PushProxies>().pushProxies();
        hit.pushProxies.assign(proxies.begin(), proxies.end());
    }
    hit.tls = m_context.use<Dialling>().acceptsTls();
    hit.speed = 1000;
    hit.vendor = m_context.settings.vendor;
    hit.serventGuid = m_context.serventGuid;
    // Hits of a few records each; they carry the query's GUID, which is how they find their
    // way back.
    for (size_t first = 0; first < matches.size(); first += kRecordsPerHit) {
        hit.results.clear();
        for (size_t i = first; i < std::min(matches.size(), first + kRecordsPerHit); ++i)
            hit.results.push_back({matches[i]->index, matches[i]->size, matches[i]->name, matches[i]->sha1Urn,
                                   matches[i]->tigerRoot, matches[i]->audio});
        from.connection->send(Message{
            {message.header.guid, QueryHit, uint8_t(int(message.header.hops) + 1), 0, 0}, hit.encode()});
    }
}

void QueryRouting::handleHit(Connection* from, const Message& message)
{
    const QByteArray& guid = message.header.guid;
    if (const auto own = m_ownQueries.find(guid); own != m_ownQueries.end()) {
        if (const auto hit = QueryHitPayload::decode(message.payload)) {
            own->arrived += int(hit->results.size());
            // A download from the responder goes over TLS when its hit says its port takes it.
            if (hit->tls && !hit->needsPush)
                m_context.cache.heardTls(HostAddress{hit->ip, hit->port});
            // The proxies a hit names are kept before anyone hears of the hit, who may push at once.
            m_context.use<PushProxies>().learnProxies(*hit, from->socket()->localAddress().toIPv4Address());
            emit hitArrived(guid, *hit);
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

void QueryRouting::handleStatus(Peer& from, const Message& message)
{
    const auto vendor = VendorMessage::decode(message.payload);
    if (!vendor)
        return;
    if (vendor->isQueryStatusRequest() && from.ultrapeer && !m_context.settings.ultrapeer) {
        // Our ultrapeer asks about one of our queries; a query we dropped wants nothing more.
        const auto own = m_ownQueries.constFind(message.header.guid);
        const int kept = own == m_ownQueries.constEnd() ? VendorMessage::StopQuery
                         : own->kept >= 0               ? own->kept
                                                        : own->arrived;
        from.connection->send(Message{{message.header.guid, Vendor, 1, 0, 0},
                                      VendorMessage::queryStatusResponse(kept).encode()});
    } else if (const auto kept = vendor->queryStatus()) {
        DynamicQuery* dynamic = m_dynamicQueries.value(message.header.guid);
        if (dynamic && dynamic->leaf() == from.connection)
            dynamic->leafKept(*kept);
    }
}

void QueryRouting::queryForLeaf(Peer& leaf, const Message& message, const QueryPayload& query, int matches)
{
    // Bounded per leaf and in all: a leaf that floods queries gets no more sent on.
    if (m_dynamicQueries.size() >= kMostDynamicQueries ||
        std::count_if(m_dynamicQueries.cbegin(), m_dynamicQueries.cend(), [&](const DynamicQuery* q) {
            return q->leaf() == leaf.connection;
        }) >= kMostQueriesPerLeaf)
        return;
    const auto neighbours = [this, leaf = leaf.connection, query] {
        QList<DynamicQuery::Neighbour> list;
        for (const auto& peer : m_context.peers)
            if (peer->ultrapeer && peer->connection->isEstablished() && peer->connection != leaf)
                list << DynamicQuery::Neighbour{
                    peer->connection, peer->connection->peerHeaders().header("X-Degree").trimmed().toInt(),
                    mayAnswer(*peer, query)};
        return list;
    };
    auto* dynamic =
        new DynamicQuery(message, leaf.connection, m_context.settings.dynamicQuery, neighbours, this);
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
