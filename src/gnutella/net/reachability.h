// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/addresswindow.h"
#include "gnutella/net/externaladdress.h"
#include "gnutella/net/incomingconnections.h"
#include "gnutella/net/networkcontext.h"
#include "gnutella/net/ownaddress.h"
#include "gnutella/net/peerfeature.h"
#include "gnutella/net/portmapper.h"

#include <QSet>
#include <tuple>

namespace gnutella {

struct ConnectBackRequest;

// Our own address and whether hosts outside can reach it: the addresses we listen on and those
// peers saw us at, the outside address that peers and the home router tell, the port mapping,
// and connect-backs, asked of our ultrapeers and answered for our peers.
class Reachability final : public PeerFeature, public OwnAddress {
    Q_OBJECT
public:
    Reachability(NetworkContext& context, QObject* parent);

    // Turned on while connected, listens at once where our first ultrapeer reached us.
    void setListenWhenConnected(bool on);

    uint32_t ownIp() const;
    quint16 ownPort() const;
    bool firewalled() const override;
    // How we name ourselves to the host at the other end of link, in hits and push-proxy
    // acknowledgements: an address and a port even when not listening (servents drop hits
    // naming 0.0.0.0 or port 0), and whether only a push reaches us there.
    HostAddress ownNodeOn(const QTcpSocket& link) const override;
    bool needsPush(const HostAddress& named) const override;
    uint32_t externalIp() const { return m_external.address(); }
    bool confirmedReachable() const { return m_external.confirmedReachable(); }
    bool isOwnAddress(const HostAddress& host) const override;
    QList<HostAddress> ownAddresses() const override;

    void attach(IncomingConnections& incoming) override;
    void addHeaders(Connection::Settings& ours) const override;
    void established(Peer& peer) override;
    bool message(Peer& peer, const Message& message) override;

signals:
    // Firewalled or not, or the outside address or port changed.
    void changed();

private:
    // The two bytes by which a host that connected back tells us that our port is reachable.
    IncomingConnections::Recogniser connectBacks();
    // Listening began on address: it is ours, and the router is asked to forward its port.
    void listeningOn(const QHostAddress& address);
    // A host connected to our listening port from address: one outside every local network
    // shows that the outside reaches us.
    void reachedFrom(const QHostAddress& address);
    Listening& port() const { return m_context.use<Listening>(); }
    void report();
    void onMapped(const QHostAddress& address, quint16 port);
    void learnOwnAddress(Connection* connection);
    void requestConnectBack(Connection* connection);
    void answerConnectBack(Peer& peer, const ConnectBackRequest& request);

    NetworkContext& m_context;
    // The addresses of this machine, when listening on all of them, and those peers saw us at.
    QSet<uint32_t> m_ownIps;
    ExternalAddress m_external;
    PortMapper m_portMapper{this};
    int m_connectBacks = 0; // connections out to answer connect-back requests, still open
    AddressWindow m_connectedBack; // connect-backs answered for each address lately
    // As last reported: firewalled, outside address and port.
    std::tuple<bool, uint32_t, quint16> m_reported{true, 0, 0};
};

} // namespace gnutella
