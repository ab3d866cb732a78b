// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "automation/enginecontract.h"
#include "gnutella/net/featurelist.h"
#include "gnutella/net/hostcache.h"
#include "gnutella/net/networkcontext.h"
#include "gnutella/net/networksettings.h"
#include "gnutella/net/peerintake.h"
#include "gnutella/protocol/push.h"
#include "gnutella/protocol/queryhit.h"

#include <QHostAddress>
#include <QObject>

class QTcpSocket;

namespace gnutella {

// The Gnutella side of the engine: as a leaf it keeps connections to ultrapeers from its host
// cache, sends its queries through them and hands back the hits; as an ultrapeer (node mode) it
// accepts leaves and ultrapeers, answers pings and queries from its shared folder, and routes
// queries and hits between its connections by GUID. Pushes travel back along the way the hits
// of their target came; a host that is pushed connects out and serves the file there.
//
// The work is done by features, each told of every peer connection's life in a fixed order
// (PeerFeature, FeatureList) and sharing one NetworkContext; the engine takes the peers in, hands
// their events to the features and keeps the calls and signals its users know.
class NetworkEngine final : public QObject, private PeerIntake {
    Q_OBJECT
public:
    using Settings = NetworkSettings;

    explicit NetworkEngine(HostCache& cache, QObject* parent = nullptr);
    ~NetworkEngine() override;

    Settings settings;

    // Listens for peers (node mode); false when the address cannot be bound.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 listenPort() const;
    // Reads the shared folder again (none: nothing is shared) and, as a leaf, tells the
    // ultrapeers when the files changed.
    void rescanShares();
    // The same on a thread of its own, as hashing a large folder takes long; what is shared
    // changes once the folder is read. A folder of none stops sharing at once.
    void rescanSharesInBackground();
    bool scanningShares() const;
    // A file arrived at path: shared at once when it lies in the shared folder.
    void fileLanded(const QString& path);
    void setUploadLimit(qint64 bytesPerSecond);
    // Sets settings.listenWhenConnected; turned on while connected, listens at once.
    void setListenWhenConnected(bool on);
    // Whether hosts outside cannot connect to us, so our hits and queries say so.
    bool firewalled() const;
    // Our address as hosts outside see it, 0 while unknown.
    uint32_t externalIp() const;
    quint16 externalPort() const;
    // Whether a connect-back has reached our listening port.
    bool confirmedReachable() const;

    // Starts keeping connections up from the host cache; connectTo adds one peer by hand.
    void connectNetwork();
    void connectTo(const HostAddress& host);
    // A host the user named: kept in the host cache, tried first, and dialled at once while
    // connected.
    void addHost(const HostAddress& host);
    // Says goodbye to every peer; disconnected() follows once all are closed.
    void disconnectNetwork();
    bool running() const;
    int nodeCount() const;
    // Why no peer is connected yet, and when the host caches are asked next (ms since 1970 UTC,
    // 0 for never); statusChanged() tells of a change of either.
    NetworkStatus status() const;
    qint64 nextRoundAt() const;

    // Sends a query to every connected peer; returns its GUID, by which hits come back.
    // guid may be given by the caller; a fresh one is made otherwise.
    QByteArray query(const QString& text, const QList<QByteArray>& urns = {},
                     QByteArray guid = {});
    void forgetQuery(const QByteArray& guid);
    // Asks a host for all its shared files; their hits come back as hits of guid. False when
    // too many browses are under way.
    bool browse(const QByteArray& guid, const HostAddress& host);
    // How many results of one of our queries the client has kept, which an ultrapeer querying
    // for us may ask (VendorMessage::StopQuery: no more wanted). Until told, the engine counts
    // the results that arrived.
    void setResultsKept(const QByteArray& guid, int kept);

    // Queries taken from peers (once each), and query messages sent on to peers.
    quint64 queriesReceived() const;
    quint64 queriesSent() const;

    // Asks the firewalled host with this servent GUID to connect to us and offer the file of
    // this index, through the ultrapeer its hits came from; when that one is gone, through the
    // push proxies its hits named (or, without any, every ultrapeer). Listens first when not
    // listening yet. False when nothing can carry it.
    bool sendPush(const QByteArray& serventGuid, uint32_t index);
    // A socket connecting to a host for a download: over TLS where the host takes it.
    QTcpSocket* dial(const HostAddress& host);
    // As a firewalled leaf, the ultrapeers that agreed to be our push proxies.
    QList<HostAddress> pushProxies() const;
    // Pushes that a push proxy accepted for us; read from any thread.
    quint64 proxiedPushes() const;
    // Takes each connection a pushed host opened to us, after its GIV line; the socket is then
    // the handler's. Without a handler such connections are closed.
    NetworkContext::GivHandler givHandler;

signals:
    void nodesChanged(int count);
    void disconnected();
    void hitReceived(const QByteArray& queryGuid, const gnutella::QueryHitPayload& hit);
    // Firewalled or not, the outside address or our push proxies changed.
    void reachabilityChanged();
    void statusChanged();

private:
    void adopt(Connection* connection, const HostAddress& address, bool outgoing) override;
    Connection::Settings connectionSettings() const override;
    void onEstablished(Connection* connection);
    void onClosed(Connection* connection);
    void onMessage(Connection* connection, const Message& message);

    NetworkContext m_context;
    FeatureList m_features;
};

} // namespace gnutella
