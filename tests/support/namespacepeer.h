// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/testfolder.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

class NetworkNamespaces;

// A tavrin-peer in one host of a test's network namespaces, sharing a folder of files of its
// own; stopped when the object goes.
class NamespacePeer final {
public:
    NamespacePeer(const NetworkNamespaces& lab, const QString& address, const QString& program,
                  const QMap<QString, QByteArray>& files, const QStringList& options);
    ~NamespacePeer();
    NamespacePeer(const NamespacePeer&) = delete;
    NamespacePeer& operator=(const NamespacePeer&) = delete;

    // Up, with its shares hashed.
    bool ready() const { return m_ready; }
    // Waits until the peer, started with --watch-network, says it is connected to as many
    // nodes; false when the time ran out first.
    bool waitForNodes(int nodes, int milliseconds);

private:
    TestFolder m_shares;
    QProcess m_process;
    bool m_ready = false;
    int m_nodes = 0; // as the peer last said
};
