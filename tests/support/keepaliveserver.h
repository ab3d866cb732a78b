// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <functional>

// A small HTTP server on 127.0.0.1, run by the test's own event loop, that keeps every connection
// open and answers each request on it as the answer function says (an empty answer sends
// nothing); it counts the connections and the requests, as a hostile source would see them.
class KeepAliveServer final {
public:
    using Answer = std::function<QByteArray(const QByteArray& request)>;

    explicit KeepAliveServer(Answer answer);

    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);

    Answer m_answer;
    QTcpServer m_server;
    int m_connections = 0;
    int m_requests = 0;
};
