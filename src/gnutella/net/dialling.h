// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"

class QTcpSocket;

namespace gnutella {

// How a connection to a peer is made, and whether our listening port takes TLS.
class Dialling {
public:
    // The socket that connects to a peer (over TLS where the host takes it).
    virtual QTcpSocket* dial(const HostAddress& host) = 0;
    virtual bool acceptsTls() const = 0;

protected:
    ~Dialling() = default;
};

// Whether a socket Dialling gave is over TLS and its TLS handshake has not finished: a host that
// breaks the connection now, once it stands, does not take TLS.
bool InTlsHandshake(const QTcpSocket& socket);

} // namespace gnutella
