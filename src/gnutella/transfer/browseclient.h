// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"
#include "gnutella/transfer/browsereader.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace gnutella {

// Asks one host for the list of its shared files (a browse request) and hands on the query hits
// of its answer as they arrive. Gives up after a while, as a host may answer slowly or never.
class BrowseClient final : public QObject {
    Q_OBJECT
public:
    static constexpr int TimeoutMilliseconds = 30000;

    BrowseClient(const HostAddress& host, QByteArray userAgent, QObject* parent = nullptr);
    void start();

signals:
    void hitReceived(const gnutella::QueryHitPayload& hit);
    // Once, at the end; ok when the host's whole answer was read.
    void finished(bool ok);

private:
    void readAnswer();
    void finish(bool ok);

    HostAddress m_host;
    QByteArray m_userAgent;
    QTcpSocket* m_socket;
    BrowseReader m_reader;
    QTimer m_timeout;
    bool m_finished = false;
};

} // namespace gnutella
