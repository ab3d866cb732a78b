// SPDX-License-Identifier: GPL-3.0-or-later
// Downloads in a process of their own, for tests that kill it mid-transfer.
// Arguments: partials folder, music folder, source port, limit in KB/s, then for each file its
// urn, its size and its Tiger root in base32 ("-" when none).
// Prints the bytes received after every change, one number a line.

#include "gnutella/protocol/base32.h"
#include "gnutella/transfer/downloadmanager.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 8 || (args.size() - 5) % 3 != 0)
        return 2;
    gnutella::DownloadManager manager;
    manager.setFolders(args[1], args[2]);
    manager.setLimits(30, args[4].toDouble());
    QObject::connect(&manager, &gnutella::DownloadManager::changed, [](const gnutella::TransferFigures& f) {
        std::printf("%lld\n", static_cast<long long>(f.received));
        std::fflush(stdout);
    });
    for (int i = 0; 5 + 3 * i < args.size(); ++i) {
        gnutella::Transfer t;
        t.id = 21 + i;
        t.name = QStringLiteral("song %1.mp3").arg(i + 1);
        t.urn = args[5 + 3 * i].toLatin1();
        t.size = args[6 + 3 * i].toLongLong();
        t.tigerRoot = gnutella::Base32Decode(args[7 + 3 * i].toLatin1()).value_or(QByteArray());
        t.sources.push_back(
            {gnutella::HostAddress{(127u << 24) | 1u, quint16(args[3].toUInt())}, uint32_t(i + 1), t.name});
        manager.add(t);
    }
    return application.exec();
}
