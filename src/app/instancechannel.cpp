// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instancechannel.h"

#include "app/instancemessage.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <memory>

// The server is a child of the channel. UserAccessOption limits the socket to the user who runs
// the program.
InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptRequests);
}

bool InstanceChannel::Listen()
{
    // removeServer deletes a socket file left at this path, so that listen does not fail on it.
    QLocalServer::removeServer(m_socketPath);
    return m_server->listen(m_socketPath);
}

bool InstanceChannel::AskToShow(const QString& socketPath, const QStringList& arguments)
{
    // Arguments that cannot be encoded are refused before any connection is tried.
    const std::optional<QByteArray> message = InstanceMessage::Encode(arguments);
    if (!message)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath, QIODevice::WriteOnly);
    // With no program listening, the connection attempt ends within RequestTimeout and the call
    // returns false.
    if (!socket.waitForConnected(RequestTimeout))
        return false;
    socket.write(*message);
    // The bytes sit in the connection once written; the running program reads them when its
    // event loop comes round, so no answer is waited for.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(RequestTimeout))
            return false;
    socket.disconnectFromServer();
    return true;
}

void InstanceChannel::acceptRequests()
{
    // Each pending connection gets its own buffer. It is held by a shared pointer so that the
    // readyRead lambda keeps it alive for as long as the connection lasts.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        // The deadline timer is the socket's child, so it is deleted with the socket. On timeout
        // it aborts a connection that has not delivered a whole message.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            *received += socket->read(InstanceMessage::MaxSize + 1 - received->size());
            if (received->size() > InstanceMessage::MaxSize) {
                socket->abort();
                return;
            }
            // The buffer keeps growing across readyRead calls until it ends in an empty line.
            if (!InstanceMessage::IsComplete(*received))
                return;
            const std::optional<QStringList> arguments = InstanceMessage::Decode(*received);
            // The connection is closed whether or not the message decodes. A bad message is
            // dropped without a signal.
            socket->disconnectFromServer();
            if (arguments)
                emit ShowRequested(*arguments);
        });
        deadline->start(RequestTimeout);
    }
}
