// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/addresswindow.h"
#include "gnutella/net/connecting.h"
#include "gnutella/net/incomingconnections.h"
#include "gnutella/net/peerfeature.h"

#include "automation/enginecontract.h"

#include <QTimer>
#include <memory>

namespace gnutella {

class Bootstrap;
class NetworkContext;

// The peers we keep: connections out to ultrapeers from the host cache (and the bootstrap
// caches when it runs dry), peers that connect to us within the limits of our mode and of each
// address (a few of each role, a few taken in a minute), keep-alive
// pings and silent peers dropped, and the hosts that handshakes and pongs tell of.
class PeerList final : public PeerFeature, public Connecting {
    Q_OBJECT
public:
    PeerList(NetworkContext& context, QObject* parent);
    ~PeerList() override;

    void connectNetwork();
    void connectTo(const HostAddress& host) override;
    // A host the user named: kept first among the ultrapeers, its earlier failures forgotten, and
    // dialled at once while the network is kept up (unless it is a peer already).
    void addHost(const HostAddress& host);
    // Says goodbye to every peer; disconnected() follows once all are closed.
    void disconnectNetwork();
    bool running() const { return m_running; }
    // Why no peer is connected yet, and when the host caches are asked next (ms of the engine's
    // clock, 0 for never).
    NetworkStatus status() const { return m_status; }
    qint64 nextRoundAt() const { return m_nextRoundAt; }

    void attach(IncomingConnections& incoming) override;
    void readHeaders(Peer& peer, const HandshakeBlock& theirs) override;
    void established(Peer& peer) override;
    void closed(Peer& peer) override;
    bool message(Peer& peer, const Message& message) override;

signals:
    void disconnected();
    void statusChanged();

private:
    // A Gnutella handshake: whatever the recognisers before it left.
    IncomingConnections::Recogniser handshakes();
    // Peers are looked after (pinged, dropped when silent) from now on.
    void keepUp() { m_maintenance.start(); }
    void maintain();
    void updateStatus(int ultrapeers, int attempts);
    void keepAlive();
    bool acceptPeer(const HandshakeBlock& peer, uint32_t socketIp);
    // Where our ultrapeers listen, offered to peers we turn away.
    QList<HostAddress> connectedAddresses() const;
    void answerPing(Peer& peer, const Message& message);
    // Reported after the current call, once the goodbyes are on their way.
    void reportDisconnected();

    NetworkContext& m_context;
    QTimer m_maintenance;
    std::unique_ptr<Bootstrap> m_bootstrap;
    AddressWindow m_admitted; // peers taken in from each address lately
    bool m_running = false;
    bool m_disconnecting = false;
    NetworkStatus m_status = NetworkStatus::NotConnecting;
    qint64 m_nextRoundAt = 0;
};

} // namespace gnutella
