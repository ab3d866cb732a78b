// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/guidroutes.h"
#include "gnutella/net/incomingconnections.h"
#include "gnutella/net/peerfeature.h"
#include "gnutella/net/pushlimits.h"
#include "gnutella/net/pushproxies.h"
#include "gnutella/net/pushproxyserver.h"
#include "gnutella/protocol/push.h"
#include "gnutella/protocol/pushproxymessages.h"
#include "gnutella/protocol/queryhit.h"

#include <QHash>
#include <atomic>

namespace gnutella {

class NetworkContext;

// Pushes, both ways: ours travel back along the way the hits of their target came (or through
// the push proxies its hits named), and a pushed host's GIV connection goes to the downloads;
// pushes to us are answered by connecting out and serving the file, within limits that a flood
// of pushes cannot pass. As a firewalled leaf we ask our ultrapeers to be our push proxies; as
// an ultrapeer we are our leaves' push proxy.
class PushService final : public PeerFeature, public PushProxies {
    Q_OBJECT
public:
    PushService(NetworkContext& context, QObject* parent);

    bool sendPush(const QByteArray& serventGuid, uint32_t index);
    QList<HostAddress> pushProxies() const override;
    quint64 proxiedPushes() const { return m_proxiedPushes.load(); }
    void learnProxies(const QueryHitPayload& hit, uint32_t ownAddress) override;

    void attach(IncomingConnections& incoming) override;
    void addHeaders(Connection::Settings& ours) const override;
    void closed(Peer& peer) override;
    bool message(Peer& peer, const Message& message) override;

signals:
    // Our push proxies changed.
    void proxiesChanged();

private:
    // A downloader asking us, as a push proxy, to push one of our leaves.
    IncomingConnections::Recogniser proxyRequests();
    // A pushed host connecting to us, its GIV line first; the socket goes to the context's
    // GIV handler, or is closed without one.
    IncomingConnections::Recogniser givLines();
    void handlePush(Connection* from, const Message& message);
    // Connects to the push's requester and offers the file, within the limits.
    void answerPush(const PushPayload& push, uint32_t ownAddress);
    bool pushThroughProxies(const QByteArray& serventGuid, uint32_t index);
    void answerProxyRequest(QTcpSocket* socket);
    // The push-proxy vendor messages, both ways: false when the message is none of them.
    bool handleProxyVendor(Peer& from, const Message& message);
    void adoptLeaf(Peer& leaf, const QByteArray& serventGuid);
    void takeProxy(Peer& ultrapeer, const PushProxyAcknowledgement& ack);
    void askToProxy(Peer& peer, uint16_t version);

    NetworkContext& m_context;
    // Where the hits of each servent came from, so pushes to it can follow.
    GuidRoutes m_pushRoutes;
    PushLimits m_pushLimits;
    PushProxyServer m_pushProxyServer;
    // The push proxies of firewalled hosts, by servent GUID, as their hits to us named them.
    QHash<QByteArray, std::vector<HostAddress>> m_hitProxies;
    std::atomic<quint64> m_proxiedPushes{0};
    int m_proxyClients = 0; // push-proxy requests under way
};

} // namespace gnutella
