// SPDX-License-Identifier: GPL-3.0-or-later
// A host behind the test router, for the port-mapping tests; run inside a network namespace.
// "map PORT LEASE": listens on PORT, maps it, prints "mapped ADDRESS PORT METHOD" or
//   "unavailable", greets each connection with "hello", and on the stdin line "stop" removes
//   the mapping and prints "stopped".
// "connect ADDRESS PORT": prints the first line a connection to ADDRESS:PORT reads.

#include "gnutella/net/portmapper.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

int connectAndRead(const QString& address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(3000))
        return 1;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(3000))
            return 1;
    say(QString::fromLatin1(socket.readLine().trimmed()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("connect"))
        return connectAndRead(args[2], quint16(args[3].toUInt()));
    if (args.size() != 4 || args[1] != QLatin1String("map"))
        return 2;

    QTcpServer server;
    if (!server.listen(QHostAddress::AnyIPv4, quint16(args[2].toUInt())))
        return 1;
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->write("hello\n");
            socket->disconnectFromHost();
        }
    });

    gnutella::PortMapper mapper;
    mapper.settings.discoveryMs = 1500;
    mapper.settings.natPmpWaitMs = 1500;
    mapper.settings.leaseSeconds = args[3].toUInt();
    QObject::connect(&mapper, &gnutella::PortMapper::mapped,
                     [](const QHostAddress& address, quint16 port, const QString& method) {
                         say(QStringLiteral("mapped %1 %2 %3").arg(address.toString()).arg(port).arg(method));
                     });
    QObject::connect(&mapper, &gnutella::PortMapper::unavailable, [] { say(QStringLiteral("unavailable")); });
    mapper.start(server.serverPort());

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "stop") {
            input.setEnabled(false);
            mapper.stop();
            say(QStringLiteral("stopped"));
            application.quit();
        }
    });
    return application.exec();
}
