#include "gnutella/net/tlsreadyserver.h"

#include <QSslSocket>
#include <unistd.h>

namespace gnutella {

void TlsReadyServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    addPendingConnection(socket);
}

} // namespace gnutella
