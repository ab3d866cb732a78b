// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/connection.h"

namespace gnutella {

// Taking a new peer connection into the engine, from whichever feature made or accepted it.
class PeerIntake {
public:
    // What our side of a new peer connection says.
    virtual Connection::Settings connectionSettings() const = 0;
    // Takes a connection into the peer list; every feature hears of it from then on.
    virtual void adopt(Connection* connection, const HostAddress& address, bool outgoing) = 0;

protected:
    ~PeerIntake() = default;
};

} // namespace gnutella
