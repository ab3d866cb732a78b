// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/connection.h"
#include "gnutella/net/hostcache.h"
#include "gnutella/net/networksettings.h"
#include "gnutella/net/peer.h"
#include "gnutella/net/sharedindex.h"
#include "gnutella/protocol/push.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTcpSocket;

namespace gnutella {

// What the network engine's features share: the settings, the peers, what we share, the host
// cache and our servent GUID, and the services by which one feature serves the others. A
// feature offers each service it gives (a small interface: Listening, OwnAddress, ...) when it
// is built, and uses those of others through here, never holding a pointer to another feature.
class NetworkContext final {
public:
    using GivHandler = std::function<void(const GivLine& giv, QTcpSocket* socket)>;

    NetworkContext(NetworkSettings& settings, HostCache& cache, const GivHandler& givHandler);

    // The TTL our own floods start with; messages that claim more than a few hops beyond it are
    // neither passed on nor answered.
    static constexpr int MaxTtlPlusHops = 7;

    NetworkSettings& settings;
    HostCache& cache;
    const QByteArray serventGuid;
    SharedIndex shares; // kept by the sharing feature, read by the others
    std::vector<std::unique_ptr<Peer>> peers;
    // Takes each connection a pushed host opened to us; without one such connections are closed.
    const GivHandler& givHandler;

    Peer* peerOf(const Connection* connection) const;
    // Adds a host to the cache unless it is our own.
    void learnHost(HostCache::List list, const HostAddress& host);

    // Makes service what the engine's features reach by use<Service>().
    template <class Service> void offer(Service& service)
    {
        m_services.emplace_back(key<Service>(), &service);
    }
    // The service one feature offered; each used is offered once the features are built.
    template <class Service> Service& use() const { return *static_cast<Service*>(find(key<Service>())); }

private:
    // One address for each kind of service, unique in the program.
    template <class Service> static const void* key()
    {
        static const char unique = 0;
        return &unique;
    }
    void* find(const void* key) const;

    std::vector<std::pair<const void*, void*>> m_services;
};

} // namespace gnutella
