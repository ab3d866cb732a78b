// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/keepaliveserver.h"

#include <QTcpSocket>
#include <memory>

KeepAliveServer::KeepAliveServer(Answer answer) : m_answer(std::move(answer))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

void KeepAliveServer::serve(QTcpSocket* socket)
{
    ++m_connections;
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
        *pending += socket->readAll();
        qsizetype end;
        while ((end = pending->indexOf("\r\n\r\n")) >= 0) {
            const QByteArray request = pending->left(end + 4);
            pending->remove(0, end + 4);
            ++m_requests;
            socket->write(m_answer(request));
        }
    });
}
