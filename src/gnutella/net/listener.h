// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace gnutella {

// The listening port's socket. Connections are taken from the kernel one at a time as asked,
// a bounded number each time, so that a flood of them never holds up the thread's other work;
// one from an address the screen turns away is closed before anything is made for it.
class Listener final : public QObject {
    Q_OBJECT
public:
    explicit Listener(QObject* parent);
    ~Listener() override;

    // Says whether a connection from this address may be taken.
    void setScreen(std::function<bool(const QHostAddress& from)> screen) { m_screen = std::move(screen); }
    // Makes the socket a connection taken becomes (a plain one unless set).
    void setSocketMaker(std::function<QTcpSocket*()> make) { m_makeSocket = std::move(make); }

    // False when the address cannot be bound; a port listened on before is closed.
    bool listen(const QHostAddress& address, quint16 port);
    bool listening() const { return m_server != nullptr; }
    QHostAddress address() const;
    quint16 port() const;
    // While paused, connections wait in the kernel's backlog.
    void pause();
    void resume();
    // The next connection waiting that the screen lets through (a child of this object), or
    // none: none waits, or enough were turned away for now (the rest come with the next
    // pending()), or the descriptors ran out (acceptFailed()).
    QTcpSocket* next();

signals:
    // Connections wait to be taken.
    void pending();
    // The process or the system is out of descriptors or memory for one more.
    void acceptFailed();

private:
    std::function<bool(const QHostAddress&)> m_screen;
    std::function<QTcpSocket*()> m_makeSocket;
    // Binds and listens; its own accepting stays paused, since connections are taken here.
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QSocketNotifier> m_ready; // goes before the server closes its descriptor
};

} // namespace gnutella
