// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

class QTcpSocket;

namespace gnutella {

// Going on in TLS on a connection to our listening port that began plain, as its server: an HTTP
// request proposed it.
class TlsUpgrade {
public:
    // Writes agreement (the last plain words, which say yes), then starts the server's side of a
    // TLS handshake; false, and nothing written, when TLS is not spoken on the connection now.
    virtual bool upgrade(QTcpSocket& socket, const QByteArray& agreement) = 0;

protected:
    ~TlsUpgrade() = default;
};

} // namespace gnutella
