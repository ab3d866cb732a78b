// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"

#include <QList>

class QTcpSocket;

namespace gnutella {

// Who we are on the network, as the engine's features ask it: whether hosts outside reach us,
// how we name ourselves on a link, and which addresses are our own.
class OwnAddress {
public:
    virtual bool firewalled() const = 0;
    // How we name ourselves on a link (hits, push-proxy acknowledgements), and whether only a
    // push reaches us at that address.
    virtual HostAddress ownNodeOn(const QTcpSocket& link) const = 0;
    virtual bool needsPush(const HostAddress& named) const = 0;
    // Whether an address is one this node listens on: it never dials, offers or keeps it.
    virtual bool isOwnAddress(const HostAddress& host) const = 0;
    virtual QList<HostAddress> ownAddresses() const = 0;

protected:
    ~OwnAddress() = default;
};

} // namespace gnutella
