// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"
#include "gnutella/protocol/queryhit.h"

#include <QList>

namespace gnutella {

// The push proxies the engine's features name and learn: ours, and those of the hosts whose
// hits reach us.
class PushProxies {
public:
    // As a firewalled leaf, the ultrapeers that agreed to be our push proxies.
    virtual QList<HostAddress> pushProxies() const = 0;
    // A hit of one of our queries came in on a connection whose own end is ownAddress: should
    // the way back to its firewalled host close, the proxies it names still push it.
    virtual void learnProxies(const QueryHitPayload& hit, uint32_t ownAddress) = 0;

protected:
    ~PushProxies() = default;
};

} // namespace gnutella
