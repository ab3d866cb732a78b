// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/networkengine.h"
#include "support/testfolder.h"

#include <QStringList>

namespace gnutella {

inline HostAddress local(quint16 port)
{
    return HostAddress{(127u << 24) | 1u, port};
}

// The names of the files the hits offer, sorted.
inline QStringList namesOf(const QList<QueryHitPayload>& hits)
{
    QStringList all;
    for (const QueryHitPayload& hit : hits)
        for (const HitResult& r : hit.results)
            all << r.name;
    all.sort();
    return all;
}

// A node of the local network on 127.0.0.1, with its own host cache and shared folder (each
// file holds its own name a hundred times); an ultrapeer listens at once.
struct Node {
    HostCache cache;
    TestFolder folder;
    NetworkEngine engine{cache};
    QList<QueryHitPayload> hits;

    Node(bool ultrapeer, QStringList files)
    {
        engine.settings.ultrapeer = ultrapeer;
        engine.settings.sharedFolder = folder.path();
        for (const QString& name : files)
            folder.write(name, name.toUtf8().repeated(100));
        engine.rescanShares();
        if (ultrapeer)
            engine.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&engine, &NetworkEngine::hitReceived,
                         [this](const QByteArray&, const QueryHitPayload& hit) { hits << hit; });
    }
    QStringList names() const { return namesOf(hits); }
};

} // namespace gnutella
