// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"
#include "gnutella/protocol/qrp.h"

#include <QElapsedTimer>

namespace gnutella {

class Connection;

// One connection to another Gnutella node, as the engine's features see it. The first fields
// are the connection's own; the others are each kept by the one feature named beside them.
struct Peer {
    Connection* connection = nullptr;
    HostAddress address; // of the socket: for an incoming peer, not where it listens
    // Where the peer listens: the address dialled, or what its handshake says (ip 0 when
    // an incoming peer did not say).
    HostAddress listenAddress{0, 0};
    bool outgoing = false;
    bool ultrapeer = false;
    QElapsedTimer lastHeard; // since the last message from the peer

    // The peer list: since our last keep-alive ping.
    QElapsedTimer lastPing;
    // Query routing: a leaf's table, or that of a neighbour ultrapeer that exchanges tables with
    // us (which then decides where last-hop queries go), and its updates in the current window,
    // which bound what the table costs.
    bool exchangesTables = false;
    QueryRouteTable table;
    QElapsedTimer routeWindow;
    int routeResets = 0;
    qint64 routeEntriesBefore = 0;
    // Reachability: whether this peer's connect-back request was answered.
    bool connectBackAnswered = false;
    // Pushes: whether we asked this ultrapeer to be our push proxy, and where it takes pushes
    // for us once it agreed.
    bool pushProxyAsked = false;
    HostAddress pushProxy{0, 0};
    // Sharing: the version of our route table this ultrapeer has, and when it went.
    quint64 tableVersion = 0;
    QElapsedTimer tableSent;
};

} // namespace gnutella
