// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/networkcontext.h"

#include "gnutella/net/incomingconnections.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/net/peerlist.h"
#include "gnutella/net/pushservice.h"
#include "gnutella/net/reachability.h"
#include "gnutella/net/sharing.h"
#include "gnutella/net/tlslinks.h"

#include <QTcpSocket>

namespace gnutella {

NetworkContext::NetworkContext(NetworkSettings& settings, HostCache& cache, NetworkEngine& engine)
    : settings(settings), cache(cache), serventGuid(NewGuid()), m_engine(engine)
{
}

Peer* NetworkContext::peerOf(const Connection* connection) const
{
    for (const auto& peer : peers)
        if (peer->connection == connection)
            return peer.get();
    return nullptr;
}

bool NetworkContext::listen(const QHostAddress& address, quint16 port)
{
    return m_engine.m_incoming->listen(address, port);
}

bool NetworkContext::listening() const
{
    return m_engine.m_incoming->listening();
}

QHostAddress NetworkContext::listenAddress() const
{
    return m_engine.m_incoming->serverAddress();
}

quint16 NetworkContext::listenPort() const
{
    return m_engine.m_incoming->listenPort();
}

void NetworkContext::bindToListenAddress(QTcpSocket& socket) const
{
    const QHostAddress address = listenAddress();
    if (listening() && address.protocol() == QAbstractSocket::IPv4Protocol &&
        address != QHostAddress::AnyIPv4)
        socket.bind(address, 0);
}

bool NetworkContext::firewalled() const
{
    return m_engine.m_reachability->firewalled();
}

HostAddress NetworkContext::ownNodeOn(const QTcpSocket& link) const
{
    return m_engine.m_reachability->ownNodeOn(link);
}

bool NetworkContext::needsPush(const HostAddress& named) const
{
    return m_engine.m_reachability->needsPush(named);
}

bool NetworkContext::isOwnAddress(const HostAddress& host) const
{
    return m_engine.m_reachability->isOwnAddress(host);
}

QList<HostAddress> NetworkContext::ownAddresses() const
{
    return m_engine.m_reachability->ownAddresses();
}

void NetworkContext::learnHost(HostCache::List list, const HostAddress& host)
{
    if (!isOwnAddress(host))
        cache.add(list, host);
}

QList<HostAddress> NetworkContext::pushProxies() const
{
    return m_engine.m_pushes->pushProxies();
}

UploadSession* NetworkContext::serveUploads(QTcpSocket* socket)
{
    return m_engine.m_sharing->serveUploads(socket);
}

Connection::Settings NetworkContext::connectionSettings() const
{
    return m_engine.connectionSettings();
}

void NetworkContext::adopt(Connection* connection, const HostAddress& address, bool outgoing)
{
    m_engine.adopt(connection, address, outgoing);
}

void NetworkContext::connectTo(const HostAddress& host)
{
    m_engine.m_peerList->connectTo(host);
}

QTcpSocket* NetworkContext::dial(const HostAddress& host)
{
    return m_engine.m_tls->dial(host);
}

bool NetworkContext::acceptsTls() const
{
    return m_engine.m_tls->accepting();
}

void NetworkContext::recogniseLater(QTcpSocket* socket)
{
    m_engine.m_incoming->recogniseLater(socket);
}

} // namespace gnutella
