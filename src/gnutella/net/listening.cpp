// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/listening.h"

#include <QTcpSocket>

namespace gnutella {

void Listening::bindToListenAddress(QTcpSocket& socket) const
{
    const QHostAddress address = listenAddress();
    if (listening() && address.protocol() == QAbstractSocket::IPv4Protocol &&
        address != QHostAddress::AnyIPv4)
        socket.bind(address, 0);
}

} // namespace gnutella
