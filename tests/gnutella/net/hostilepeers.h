// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/query.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

// The node that hostile peers attack and the peers of our own making that attack it or check
// that it still serves others, all on 127.0.0.0/8.

namespace gnutella {

// A node sharing a few files, listening on 127.0.0.1 (as an ultrapeer, taking TLS, unless told
// otherwise).
struct Victim {
    HostCache cache;
    TestFolder folder;
    NetworkEngine engine{cache};

    explicit Victim(bool ultrapeer = true, bool tls = true)
    {
        folder.write(QStringLiteral("Band - Song.mp3"), QByteArray(200 * 1024, 's'));
        engine.settings.ultrapeer = ultrapeer;
        engine.settings.tls = tls;
        engine.settings.sharedFolder = folder.path();
        engine.rescanShares();
        engine.listen(QHostAddress::LocalHost, 0);
    }
};

// Sends a search for the victim's song on connection and says whether a hit came back into
// received within milliseconds.
inline bool SearchAnswered(Connection* connection, QList<Message>& received, int milliseconds = 8000)
{
    if (!connection || !connection->isEstablished())
        return false;
    QueryPayload query;
    query.text = QStringLiteral("band song");
    received.clear();
    connection->send(Message{{NewGuid(), Query, 1, 0, 0}, query.encode()});
    const auto hit = [&] {
        return std::any_of(received.begin(), received.end(),
                           [](const Message& m) { return m.header.type == QueryHit; });
    };
    waitUntil(hit, milliseconds);
    return hit();
}

// A peer of our own making that joins the victim as a leaf and then sends what it likes.
struct Attacker {
    Connection* connection;
    bool dropped = false;
    QList<Message> received;

    // From another loopback address than 127.0.0.1 when told, as a leaf unless told otherwise.
    explicit Attacker(quint16 port, const char* from = "127.0.0.1", bool ultrapeer = false)
    {
        auto* socket = new QTcpSocket;
        socket->bind(QHostAddress(QString::fromLatin1(from)), 0);
        socket->connectToHost(QHostAddress::LocalHost, port);
        Connection::Settings settings;
        settings.ultrapeer = ultrapeer;
        connection = new Connection(socket, Connection::Role::Initiator, settings);
        QObject::connect(connection, &Connection::closed, [this] { dropped = true; });
        QObject::connect(connection, &Connection::messageReceived,
                         [this](const Message& m) { received << m; });
        waitUntil([&] { return connection->isEstablished() || dropped; });
    }
    ~Attacker() { delete connection; }

    // Whether a search for the victim's song is answered.
    bool finds() { return SearchAnswered(connection, received, 5000); }
};

// Connections that send their first bytes and nothing more, from the addresses given, each
// opened again a tenth of a second after the victim closes it.
struct StalledConnections {
    static constexpr int MostOpened = 3000;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    int opened = 0;

    StalledConnections(quint16 port, const QStringList& from, int each, const QByteArray& firstBytes)
    {
        for (const QString& address : from)
            for (int i = 0; i < each; ++i) {
                QTcpSocket* socket = sockets.emplace_back(std::make_unique<QTcpSocket>()).get();
                QObject::connect(socket, &QTcpSocket::connected,
                                 [socket, firstBytes] { socket->write(firstBytes); });
                QObject::connect(
                    socket, &QTcpSocket::stateChanged, [=, this](QAbstractSocket::SocketState state) {
                        if (state == QAbstractSocket::UnconnectedState)
                            QTimer::singleShot(100, socket, [=, this] { open(socket, address, port); });
                    });
                open(socket, address, port);
            }
    }
    // Whether every connection got through (or the victim closed some already): the attack is
    // in full swing.
    bool underWay() const
    {
        return opened > int(sockets.size()) || std::all_of(sockets.begin(), sockets.end(), [](const auto& s) {
                   return s->state() == QAbstractSocket::ConnectedState;
               });
    }
    void open(QTcpSocket* socket, const QString& from, quint16 port)
    {
        if (opened >= MostOpened || socket->state() != QAbstractSocket::UnconnectedState)
            return;
        ++opened;
        socket->bind(QHostAddress(from), 0);
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
};

} // namespace gnutella
