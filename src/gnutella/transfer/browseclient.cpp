// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/browseclient.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace gnutella {

BrowseClient::BrowseClient(const HostAddress& host, QByteArray userAgent, QObject* parent)
    : QObject(parent), m_host(host), m_userAgent(std::move(userAgent)), m_socket(new QTcpSocket(this))
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(false); });
    connect(m_socket, &QTcpSocket::connected, this,
            [this] { m_socket->write(BrowseReader::request(m_host.text().toLatin1(), m_userAgent)); });
    connect(m_socket, &QTcpSocket::readyRead, this, &BrowseClient::readAnswer);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        readAnswer();
        finish(m_reader.closed() == BrowseReader::State::Done);
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            finish(false);
    });
}

void BrowseClient::start()
{
    m_timeout.start(TimeoutMilliseconds);
    m_socket->connectToHost(QHostAddress(m_host.ip), m_host.port);
}

void BrowseClient::readAnswer()
{
    if (m_finished)
        return;
    std::vector<QueryHitPayload> hits;
    const auto state = m_reader.feed(m_socket->readAll(), hits);
    for (const QueryHitPayload& hit : hits)
        emit hitReceived(hit);
    if (state == BrowseReader::State::Done || state == BrowseReader::State::Failed)
        finish(state == BrowseReader::State::Done);
}

void BrowseClient::finish(bool ok)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    m_socket->disconnect(this);
    m_socket->abort();
    emit finished(ok);
}

} // namespace gnutella
