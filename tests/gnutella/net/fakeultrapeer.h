// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/connection.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/query.h"
#include "gnutella/protocol/queryhit.h"
#include "localnode.h"
#include "support/waituntil.h"

#include <QTcpServer>
#include <memory>
#include <optional>

namespace gnutella {

// A bare ultrapeer on 127.0.0.1 that accepts one peer, offers it the given hosts and keeps
// every message it receives.
struct FakeUltrapeer {
    QTcpServer server;
    std::unique_ptr<Connection> connection;
    QList<Message> received;

    explicit FakeUltrapeer(QList<HostAddress> offered)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this, offered] {
            Connection::Settings s;
            s.ultrapeer = true;
            s.tryHosts = [offered] { return offered; };
            connection =
                std::make_unique<Connection>(server.nextPendingConnection(), Connection::Role::Acceptor, s);
            QObject::connect(connection.get(), &Connection::messageReceived,
                             [this](const Message& m) { received << m; });
        });
    }
    HostAddress address() const { return local(server.serverPort()); }
    // Has the leaf connect here and waits until both ends hold the link; false when they do not.
    bool linkedFrom(NetworkEngine& leaf)
    {
        leaf.connectTo(address());
        const auto linked = [&] {
            return connection && connection->isEstablished() && leaf.nodeCount() == 1;
        };
        waitUntil(linked);
        return linked();
    }
    // Asks the node for text and waits for its hit.
    std::optional<QueryHitPayload> hitFor(const QString& text)
    {
        std::optional<QueryHitPayload> hit;
        const auto taking =
            QObject::connect(connection.get(), &Connection::messageReceived, [&](const Message& m) {
                if (m.header.type == QueryHit)
                    hit = QueryHitPayload::decode(m.payload);
            });
        QueryPayload query;
        query.text = text;
        connection->send(Message{{NewGuid(), Query, 1, 1, 0}, query.encode()});
        waitUntil([&] { return hit.has_value(); });
        QObject::disconnect(taking);
        return hit;
    }
};

} // namespace gnutella
