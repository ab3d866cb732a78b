// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/connection.h"
#include "gnutella/net/peer.h"

#include <QObject>

namespace gnutella {

class IncomingConnections;

// One feature of the network engine, told of each peer connection's life. The engine calls its
// features in the order they are registered: once all are built, attach of each; for a
// connection being set up, addHeaders; once it is established, readHeaders of every feature and
// then established of every feature; for each message, message until one takes it; once it
// closed (and left the peer list), closed. Every hook does nothing unless the feature has a use
// for it. Features are children of the engine,
// so they, their timers and their sockets live on the engine's thread.
class PeerFeature : public QObject {
public:
    using QObject::QObject;

    // What the feature takes on the listening port (its first-bytes recognisers) and what it
    // hears of it (listening began, a host reached us).
    virtual void attach(IncomingConnections& /*port*/) {}
    // What our side of a new connection's handshake is to say.
    virtual void addHeaders(Connection::Settings& /*ours*/) const {}
    // What the peer's handshake said.
    virtual void readHeaders(Peer& /*peer*/, const HandshakeBlock& /*theirs*/) {}
    virtual void established(Peer& /*peer*/) {}
    virtual void closed(Peer& /*peer*/) {}
    // True when the message was this feature's to handle: later features do not see it.
    virtual bool message(Peer& /*peer*/, const Message& /*message*/) { return false; }
};

} // namespace gnutella
