// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/hostdial.h"

#include "gnutella/net/dialling.h"
#include "gnutella/net/networkcontext.h"

#include <QSslSocket>
#include <utility>

namespace gnutella {

HostDial::HostDial(NetworkContext& context, const HostAddress& host, int timeoutMs, QObject* parent)
    : QObject(parent), m_context(context), m_host(host), m_timeout(this)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, &HostDial::broke);
    // Started from the event loop, so that whoever made the dial hears how it ends.
    QTimer::singleShot(0, this, &HostDial::dial);
}

void HostDial::dial()
{
    m_standing = false;
    m_timeout.start();
    m_socket = m_context.use<Dialling>().dial(m_host);
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] { m_standing = true; });
    if (auto* tls = qobject_cast<QSslSocket*>(m_socket); tls && InTlsHandshake(*tls))
        connect(tls, &QSslSocket::encrypted, this, &HostDial::connected);
    else
        connect(m_socket, &QTcpSocket::connected, this, &HostDial::connected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &HostDial::broke);
}

void HostDial::connected()
{
    m_timeout.stop();
    m_socket->disconnect(this);
    m_socket->setParent(nullptr);
    emit ready(std::exchange(m_socket, nullptr));
    deleteLater();
}

void HostDial::broke()
{
    if (!m_socket)
        return;
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    const bool tlsRefused = m_standing && InTlsHandshake(*socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (tlsRefused && !m_plainAgain) {
        m_plainAgain = true;
        m_context.cache.failedTls(m_host);
        dial();
        return;
    }
    m_timeout.stop();
    emit failed();
    deleteLater();
}

} // namespace gnutella
