// SPDX-License-Identifier: GPL-3.0-or-later
// Hands magnet links to a running program through its second-start socket as a flood of second
// starts would: one connection and one link each. Prints how many were handed over.
// Usage: magnet_flood SOCKET COUNT

#include "app/instancechannel.h"
#include "common/magnetlink.h"
#include "common/sha1urn.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    const QString socket = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    int delivered = 0;
    for (int n = 0; n < count; ++n) {
        const QByteArray digest = QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Sha1);
        const MagnetLink link{Sha1Urn::FromDigest(digest), QStringLiteral("flood %1.mp3").arg(n), -1};
        delivered += InstanceChannel::AskToShow(socket, {link.text()});
    }
    std::printf("%d\n", delivered);
    return 0;
}
