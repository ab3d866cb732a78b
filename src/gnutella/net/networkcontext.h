// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/connection.h"
#include "gnutella/net/hostcache.h"
#include "gnutella/net/networksettings.h"
#include "gnutella/net/peer.h"
#include "gnutella/net/sharedindex.h"

#include <QHostAddress>
#include <memory>
#include <vector>

class QTcpSocket;

namespace gnutella {

class NetworkEngine;
class UploadSession;

// What the network engine's features share: the settings, the peers, what we share, the host
// cache and our servent GUID, and the few calls by which one feature serves the others (our
// own address, listening, push proxies, uploads, taking a new peer). Features hold no pointer
// to each other; what one needs of another goes through here.
class NetworkContext final {
public:
    NetworkContext(NetworkSettings& settings, HostCache& cache, NetworkEngine& engine);

    // The TTL our own floods start with; messages that claim more than a few hops beyond it are
    // neither passed on nor answered.
    static constexpr int MaxTtlPlusHops = 7;

    NetworkSettings& settings;
    HostCache& cache;
    const QByteArray serventGuid;
    SharedIndex shares; // kept by the sharing feature, read by the others
    std::vector<std::unique_ptr<Peer>> peers;

    Peer* peerOf(const Connection* connection) const;

    // Listening for peers and downloaders (not listening: port 0).
    bool listen(const QHostAddress& address, quint16 port);
    bool listening() const;
    QHostAddress listenAddress() const;
    // Binds a socket about to connect out to the address we listen on, when that is one
    // address of several, so that peers see us come from where we listen.
    void bindToListenAddress(QTcpSocket& socket) const;
    quint16 listenPort() const;
    bool firewalled() const;
    // How we name ourselves on a link (hits, push-proxy acknowledgements), and whether only a
    // push reaches us at that address.
    HostAddress ownNodeOn(const QTcpSocket& link) const;
    bool needsPush(const HostAddress& named) const;
    // Whether an address is one this node listens on: it never dials, offers or keeps it.
    bool isOwnAddress(const HostAddress& host) const;
    QList<HostAddress> ownAddresses() const;
    // Adds a host to the cache unless it is our own.
    void learnHost(HostCache::List list, const HostAddress& host);
    // As a firewalled leaf, the ultrapeers that agreed to be our push proxies.
    QList<HostAddress> pushProxies() const;
    // Serves our shared files to whoever opened socket, within the upload limits.
    UploadSession* serveUploads(QTcpSocket* socket);
    // What our side of a new peer connection says, and taking one into the peer list.
    Connection::Settings connectionSettings() const;
    void adopt(Connection* connection, const HostAddress& address, bool outgoing);
    // Connects to a peer, and the socket that does it (over TLS where the host takes it).
    void connectTo(const HostAddress& host);
    QTcpSocket* dial(const HostAddress& host);
    // Whether our listening port takes TLS.
    bool acceptsTls() const;
    // A connection on the listening port whose first bytes are yet to come anew.
    void recogniseLater(QTcpSocket* socket);

private:
    NetworkEngine& m_engine;
};

} // namespace gnutella
