// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/pushproxyclient.h"

#include "gnutella/protocol/proxiedpush.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace gnutella {

PushProxyClient::PushProxyClient(QByteArray serventGuid, uint32_t index, std::vector<HostAddress> proxies,
                                 OwnNode ownNode, QObject* parent)
    : QObject(parent), m_serventGuid(std::move(serventGuid)), m_index(index), m_proxies(std::move(proxies)),
      m_ownNode(std::move(ownNode)), m_timeout(this)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &PushProxyClient::tryNext);
}

PushProxyClient::~PushProxyClient()
{
    if (m_socket)
        m_socket->disconnect(this);
}

void PushProxyClient::start()
{
    tryNext();
}

void PushProxyClient::tryNext()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.reset();
    }
    if (m_done)
        return;
    if (m_next >= m_proxies.size()) {
        m_done = true;
        emit finished(false);
        return;
    }
    const HostAddress proxy = m_proxies[m_next++];
    m_reader = HttpHeadReader();
    m_socket = std::make_unique<QTcpSocket>();
    connect(m_socket.get(), &QTcpSocket::connected, this, &PushProxyClient::onConnected);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &PushProxyClient::readAnswer);
    // Errors come from inside the socket's own calls: the next proxy is tried afterwards, unless
    // this attempt has ended already (a proxy closes once it has answered).
    connect(
        m_socket.get(), &QTcpSocket::errorOccurred, this,
        [this, attempt = m_next] {
            if (attempt == m_next)
                giveUp();
        },
        Qt::QueuedConnection);
    m_timeout.start(AttemptMilliseconds);
    m_socket->connectToHost(QHostAddress(proxy.ip), proxy.port);
}

void PushProxyClient::giveUp()
{
    // The timer of the attempt ends it at once.
    if (!m_done)
        m_timeout.start(0);
}

void PushProxyClient::onConnected()
{
    const auto node = m_ownNode(*m_socket);
    if (!node) {
        giveUp();
        return;
    }
    ProxiedPush request;
    request.serventGuid = m_serventGuid;
    request.index = m_index;
    request.node = *node;
    m_socket->write(request.encode());
}

void PushProxyClient::readAnswer()
{
    HttpHead head;
    QByteArray rest;
    const auto result = m_reader.feed(m_socket->readAll(), head, rest);
    if (result == HttpHeadReader::Result::NeedMore)
        return;
    if (result == HttpHeadReader::Result::Complete && head.status() == 202) {
        m_done = true;
        m_timeout.stop();
        m_socket->disconnect(this);
        m_socket->disconnectFromHost();
        emit finished(true);
        return;
    }
    giveUp();
}

} // namespace gnutella
