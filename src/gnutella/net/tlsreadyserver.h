#pragma once

#include <QTcpServer>

namespace gnutella {

// A listening server whose connections may turn to TLS once their first bytes are read: each
// comes as a TLS socket in plain mode, which reads and peeks as a plain one until told to
// start a server handshake, and then finds the hello it peeked still unread.
class TlsReadyServer final : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};

} // namespace gnutella
