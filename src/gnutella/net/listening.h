// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>

class QTcpSocket;

namespace gnutella {

// The listening port as the engine's features use it: listening for peers and downloaders
// (not listening: port 0), and handing a connection back to be recognised anew.
class Listening {
public:
    // False when the address cannot be bound.
    virtual bool listen(const QHostAddress& address, quint16 port) = 0;
    virtual bool listening() const = 0;
    virtual QHostAddress listenAddress() const = 0;
    virtual quint16 listenPort() const = 0;
    // A connection on the listening port whose first bytes are yet to come anew.
    virtual void recogniseLater(QTcpSocket* socket) = 0;

    // Binds a socket about to connect out to the address we listen on, when that is one
    // address of several, so that peers see us come from where we listen.
    void bindToListenAddress(QTcpSocket& socket) const;

protected:
    ~Listening() = default;
};

} // namespace gnutella
