// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace gnutella {

class NetworkContext;

// A connection out to a host that is no peer link, such as a push answered or a connect-back:
// over TLS where the host takes it. A host that breaks the connection inside the TLS handshake
// does not take TLS: it is marked so and dialled again in plain, once. The dial ends in ready
// (the socket connected, and encrypted when over TLS; from then on the receiver's) or in failed
// (no connection within the time), and the dial lets itself go after either.
class HostDial final : public QObject {
    Q_OBJECT
public:
    HostDial(NetworkContext& context, const HostAddress& host, int timeoutMs, QObject* parent);

signals:
    void ready(QTcpSocket* socket);
    void failed();

private:
    void dial();
    void connected();
    void broke();

    NetworkContext& m_context;
    HostAddress m_host;
    QTcpSocket* m_socket = nullptr;
    bool m_standing = false; // the TCP connection stands
    bool m_plainAgain = false;
    QTimer m_timeout;
};

} // namespace gnutella
