// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/waituntil.h"

#include <QSslSocket>
#include <QTcpServer>

namespace gnutella {

// The first record a TLS client sends: its hello, whole.
inline QByteArray CapturedHello()
{
    QTcpServer capture;
    capture.listen(QHostAddress::LocalHost, 0);
    QSslSocket client;
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), capture.serverPort());
    QTcpSocket* server = nullptr;
    QByteArray hello;
    const auto whole = [&] {
        return hello.size() >= 5 && hello.size() >= 5 + ((uchar(hello[3]) << 8) | uchar(hello[4]));
    };
    waitUntil([&] {
        if (!server && capture.hasPendingConnections())
            server = capture.nextPendingConnection();
        if (server)
            hello += server->readAll();
        return whole();
    });
    return hello;
}

} // namespace gnutella
