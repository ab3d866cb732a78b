// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/listener.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace gnutella {

namespace {
// Connections closed in one call before the thread gets on with its other work.
constexpr int kMostTurnedAwayAtOnce = 64;
} // namespace

Listener::Listener(QObject* parent) : QObject(parent) {}

Listener::~Listener() = default;

bool Listener::listen(const QHostAddress& address, quint16 port)
{
    m_ready.reset();
    m_server = std::make_unique<QTcpServer>();
    if (!m_server->listen(address, port)) {
        m_server.reset();
        return false;
    }
    m_server->pauseAccepting();
    m_ready = std::make_unique<QSocketNotifier>(m_server->socketDescriptor(), QSocketNotifier::Read);
    connect(m_ready.get(), &QSocketNotifier::activated, this, &Listener::pending);
    return true;
}

QHostAddress Listener::address() const
{
    return m_server ? m_server->serverAddress() : QHostAddress();
}

quint16 Listener::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void Listener::pause()
{
    if (m_ready)
        m_ready->setEnabled(false);
}

void Listener::resume()
{
    if (m_ready)
        m_ready->setEnabled(true);
}

QTcpSocket* Listener::next()
{
    if (!m_server)
        return nullptr;
    for (int turnedAway = 0; turnedAway < kMostTurnedAwayAtOnce; ++turnedAway) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const int descriptor =
            ::accept4(int(m_server->socketDescriptor()), reinterpret_cast<sockaddr*>(&from), &length,
                      SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                emit acceptFailed();
                return nullptr;
            }
            if (error == EAGAIN || error == EWOULDBLOCK)
                return nullptr;
            continue; // gone before it was taken, or interrupted
        }
        if (m_screen && !m_screen(QHostAddress(reinterpret_cast<const sockaddr*>(&from)))) {
            ::close(descriptor);
            continue;
        }
        QTcpSocket* socket = m_makeSocket ? m_makeSocket() : new QTcpSocket;
        socket->setParent(this);
        if (socket->setSocketDescriptor(descriptor))
            return socket;
        delete socket;
        ::close(descriptor);
    }
    return nullptr;
}

} // namespace gnutella
