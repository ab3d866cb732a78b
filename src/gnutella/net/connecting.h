// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"

namespace gnutella {

// Connecting to one more peer, as the peer list does with the hosts of its cache.
class Connecting {
public:
    virtual void connectTo(const HostAddress& host) = 0;

protected:
    ~Connecting() = default;
};

} // namespace gnutella
