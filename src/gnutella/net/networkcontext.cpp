// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/networkcontext.h"

#include "gnutella/net/ownaddress.h"
#include "gnutella/protocol/messageheader.h"

#include <QtGlobal>

namespace gnutella {

NetworkContext::NetworkContext(NetworkSettings& settings, HostCache& cache, const GivHandler& givHandler)
    : settings(settings), cache(cache), serventGuid(NewGuid()), givHandler(givHandler)
{
}

Peer* NetworkContext::peerOf(const Connection* connection) const
{
    for (const auto& peer : peers)
        if (peer->connection == connection)
            return peer.get();
    return nullptr;
}

void NetworkContext::learnHost(HostCache::List list, const HostAddress& host)
{
    if (!use<OwnAddress>().isOwnAddress(host))
        cache.add(list, host);
}

void* NetworkContext::find(const void* key) const
{
    for (const auto& [offered, service] : m_services)
        if (offered == key)
            return service;
    // A feature that uses a service no feature offers cannot work at all.
    qFatal("A network feature uses a service that no feature offers");
}

} // namespace gnutella
