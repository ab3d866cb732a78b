// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/messageheader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>

namespace gnutella {

class Connection;

// A leaf's query as its ultrapeer sends it on: first a probe with a low TTL to a few
// ultrapeers, then one ultrapeer at a time with a TTL chosen from the results so far (results
// per host reached, hosts still needed), until the leaf has enough results, says it wants no
// more, or every ultrapeer connection has had the query. Rare files are looked for far and
// wide; popular ones stop after a few connections.
class DynamicQuery final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int wantedResults = 150;
        int probeConnections = 3;
        // TTL 1: an ultrapeer that has seen a query drops later copies of it, so a deeper
        // probe would stop the farther-reaching copies sent after it one hop short.
        int probeTtl = 1;
        int maxTtl = 3;
        int hopWaitMs = 2400;    // for hits to come back, per hop of TTL sent
        int statusWaitMs = 500;  // for the leaf to say how many results it kept
        int lifetimeMs = 180 * 1000;
    };
    // An ultrapeer connection the query may go to, its degree as its handshake says, and
    // whether its route table (when it sent one) lets the query through as its last hop.
    struct Neighbour {
        Connection* connection = nullptr;
        int degree = 0;
        bool answersLastHop = true;
    };

    DynamicQuery(Message query, Connection* leaf, Settings settings,
                 std::function<QList<Neighbour>()> neighbours, QObject* parent = nullptr);

    void start();
    // Results on their way back to the leaf.
    void addResults(int count);
    // The leaf's own count of the results it kept (VendorMessage::StopQuery: it wants no more).
    void leafKept(int kept);
    // A connection closed: it is not asked again; the leaf's closing ends the query.
    void forget(const Connection* connection);

    Connection* leaf() const { return m_leaf; }
    int results() const;
    int messagesSent() const { return m_sent; }
    int connectionsQueried() const { return int(m_queried.size()); }

    // Hosts a query reaches through a neighbour of the given degree with the given TTL: the
    // neighbour, then degree - 1 more at each further hop.
    static double hostsReached(int ttl, int degree);
    // The lowest TTL (1 to most) that reaches at least hosts through one neighbour.
    static int ttlFor(double hosts, int degree, int most);

signals:
    void finished();

private:
    void askLeaf();
    void step();
    void send(Connection* connection, int ttl);
    void finish();

    Message m_query;
    QPointer<Connection> m_leaf;
    Settings m_settings;
    std::function<QList<Neighbour>()> m_neighbours;
    QSet<const Connection*> m_queried;
    double m_hostsQueried = 0;
    int m_results = 0;
    int m_leafKept = -1;
    int m_sent = 0;
    bool m_leafGuided = false;
    bool m_done = false;
    QTimer m_timer;
    qint64 m_startedMs = 0;
};

} // namespace gnutella
