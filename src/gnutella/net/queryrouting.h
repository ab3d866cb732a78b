// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/dynamicquery.h"
#include "gnutella/net/guidroutes.h"
#include "gnutella/net/peerfeature.h"
#include "gnutella/net/sharedindex.h"
#include "gnutella/protocol/query.h"
#include "gnutella/protocol/queryhit.h"

#include <QHash>

namespace gnutella {

class NetworkContext;

// Queries and their hits: ours go to every peer and their hits come back to us; those of peers
// are answered from our shares and, as an ultrapeer, sent on (a leaf's dynamically, one
// ultrapeer at a time) to the ultrapeers and to the leaves whose route tables may match, while
// their hits go back the way the query came. A query's last hop goes only to the neighbour
// ultrapeers whose tables (their leaves' and their own) may match. A leaf's ultrapeer asks how
// many results of a query the leaf has kept; the leaf answers.
class QueryRouting final : public PeerFeature {
    Q_OBJECT
public:
    QueryRouting(NetworkContext& context, QObject* parent);

    QByteArray query(const QString& text, const QList<QByteArray>& urns, QByteArray guid);
    void forgetQuery(const QByteArray& guid);
    void setResultsKept(const QByteArray& guid, int kept);
    quint64 queriesReceived() const { return m_queriesReceived; }
    quint64 queriesSent() const;

    void readHeaders(Peer& peer, const HandshakeBlock& theirs) override;
    void closed(Peer& peer) override;
    bool message(Peer& peer, const Message& message) override;

signals:
    // A hit of one of our queries.
    void hitArrived(const QByteArray& queryGuid, const gnutella::QueryHitPayload& hit);

private:
    void handleQuery(Peer& from, const Message& message);
    // binaryHashes: the query reads GGEP "H", so the hashes go only there.
    void answerQuery(Peer& from, const Message& message, const std::vector<const SharedIndex::File*>& matches,
                     bool binaryHashes);
    void handleHit(Connection* from, const Message& message);
    void handleStatus(Peer& from, const Message& message);
    // Whether the peer's route table, when it sent one, lets the query through.
    static bool mayAnswer(const Peer& peer, const QueryPayload& query);
    // False when the update is malformed or the peer updates far more than any leaf needs.
    bool applyRouteTable(Peer& peer, const QByteArray& payload);
    // Sends a leaf's query on to our ultrapeers dynamically; matches counts what we and our
    // leaves answered at once.
    void queryForLeaf(Peer& leaf, const Message& message, const QueryPayload& query, int matches);

    NetworkContext& m_context;
    struct OwnQuery {
        int arrived = 0; // results in the hits that came back
        int kept = -1;   // as the client says, once it has
    };
    QHash<QByteArray, OwnQuery> m_ownQueries;
    // Our leaves' queries under way, by GUID.
    QHash<QByteArray, DynamicQuery*> m_dynamicQueries;
    quint64 m_queriesReceived = 0;
    quint64 m_queriesSent = 0;        // by ourselves; dynamic queries count their own
    quint64 m_dynamicQueriesSent = 0; // by dynamic queries that have ended
    // Where each query came from, so its hits can go back.
    GuidRoutes m_routes;
};

} // namespace gnutella
