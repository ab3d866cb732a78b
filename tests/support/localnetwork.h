// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/testfolder.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <memory>

// A small Gnutella network of tavrin-peer processes on 127.0.0.1, each node sharing a folder
// of its own. Nodes are stopped when the object goes.
class LocalNetwork final {
public:
    explicit LocalNetwork(QString peerProgram);
    ~LocalNetwork();

    // Starts an ultrapeer sharing files (name -> bytes), connected to the nodes given by
    // number, with further tavrin-peer options; returns its number, or -1 when it did not
    // come up.
    int addUltrapeer(const QMap<QString, QByteArray>& files, const QList<int>& connectTo = {},
                     const QStringList& options = {});
    // Starts a leaf that shares files but does not listen, as behind a firewall: its files can
    // only be had by a push through the ultrapeer it is connected to.
    int addFirewalledLeaf(const QMap<QString, QByteArray>& files, int ultrapeer);
    // The same, connected to several ultrapeers.
    int addFirewalledLeaf(const QMap<QString, QByteArray>& files, const QList<int>& ultrapeers);
    // Puts a file into a node's shared folder; the node shares it once rescanned.
    void addFile(int node, const QString& name, const QByteArray& bytes);
    // Has a node read its shared folder again; true once it has hashed what it found.
    bool rescan(int node);
    // Stops a node, as a host that leaves the network; its number stays taken.
    void stop(int node);
    quint16 port(int node) const { return m_nodes[node]->port; }
    QString address(int node) const { return QStringLiteral("127.0.0.1:%1").arg(port(node)); }
    // The bytes the node's process has written so far, to files and sockets alike (Linux's
    // /proc/PID/io), or -1 when unknown: how much a node uploaded shows in it.
    qint64 bytesWritten(int node) const;

    // Nodes started from now on log the queries they take from their leaves; queriesFromLeaves
    // counts those holding text (in any letter case): what the leaves sent on the wire.
    void logQueries() { m_logQueries = true; }
    int queriesFromLeaves(int node, const QString& text);

    // Runs a leaf that connects to a node, searches and returns its JSON result lines.
    QList<QByteArray> search(int node, const QString& text, int waitSeconds = 2) const;

    // Music files made in code: an MPEG stream under an ID3v2 tag, distinct by seed.
    static QByteArray musicFile(const QString& artist, const QString& title, int seed);

private:
    int start(const QMap<QString, QByteArray>& files, QStringList arguments, bool listens);

    struct Node {
        std::unique_ptr<QProcess> process;
        TestFolder shares;
        quint16 port = 0;
        QByteArray log; // what the node has written to its standard error so far
    };
    QString m_program;
    bool m_logQueries = false;
    std::vector<std::unique_ptr<Node>> m_nodes;
};
