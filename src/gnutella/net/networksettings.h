// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/dynamicquery.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace gnutella {

// What the network engine is told to be and how far it goes; every feature of the engine reads it.
struct NetworkSettings {
    bool ultrapeer = false;
    QByteArray userAgent = "Tavrin/1.0.0";
    QByteArray vendor = "TVRN";
    int targetUltrapeers = 4;   // a leaf's ultrapeer connections
    int concurrentAttempts = 6; // connection attempts at once
    int maxLeaves = 30;
    int maxUltrapeers = 32; // announced as X-Degree
    int maxHitsPerQuery = 250;
    // Our route table goes again, when it changed, at most this often: ultrapeers take two
    // table resets a minute from a peer.
    int routeTableResendMilliseconds = 31 * 1000;
    // A peer quiet for this long gets a ping.
    int pingAfterMilliseconds = 30 * 1000;
    QString sharedFolder;
    // Share the folders beneath it too (not hidden ones; each folder once, however linked).
    bool shareSubfolders = false;
    // Refill an empty host cache from the built-in bootstrap seeds and known web caches.
    bool bootstrap = false;
    // The waits after bootstrap rounds that reached no cache, the last one repeated (empty: the
    // usual ones, from seconds growing to minutes).
    QList<qint64> bootstrapRetryMs;
    int uploadSlots = 4;
    int uploadSlotsPerAddress = 1;
    // What all uploads together may send, bytes a second; 0: no limit.
    qint64 uploadBytesPerSecond = 0;
    // Once connected to an ultrapeer, listen on the address that faces it (any port), so
    // that downloaders can reach our shared files and pushes can be answered; the port is
    // then mapped on the home router as for any listening address.
    bool listenWhenConnected = false;
    // How soon and how late a downloader waiting for an upload slot is to ask again.
    int queuePollMinSeconds = 10;
    int queuePollMaxSeconds = 60;
    // An upload slower than this over a whole window loses its slot.
    int uploadRateFloorBytesPerSecond = 1024;
    int uploadRateWindowMilliseconds = 20000;
    // How long an address whose downloader lost a slot for slowness waits for another.
    int slowUploadRestMilliseconds = 300000;
    // Connections accepted that have not yet said what they want or finished their
    // handshake; at the cap, or with fewer free descriptors than the reserve (kept for our
    // own connections and files), no more are accepted until there is room.
    int mostPendingConnections = 64;
    int descriptorReserve = 64;
    int firstBytesMilliseconds = 10000; // for a new connection to say what it wants
    // What one address may hold: connections not yet through their handshake, and peers of
    // each role (leaves, ultrapeers); and how many connections it may open a minute (one
    // coming back faster is closed before anything is made for it).
    int pendingPerAddress = 4;
    int peersPerAddress = 2;
    int connectionsPerAddressPerMinute = 60;
    // TLS handshakes answered a minute, for one address and for all: each costs a key
    // exchange, which a hello replayed over and over would otherwise get for nothing.
    int tlsHandshakesPerAddressPerMinute = 20;
    int tlsHandshakesPerMinute = 180;
    // Local test networks run every node on 127.0.0.1, so loopback addresses are held to the
    // limits above only when told to.
    bool limitLoopbackAddresses = false;
    bool limitsAddress(uint32_t ip) const { return limitLoopbackAddresses || (ip >> 24) != 127; }
    // How an ultrapeer sends its leaves' queries on, one connection at a time (off: to
    // every ultrapeer at once, as older ultrapeers did).
    bool dynamicQuerying = true;
    // The node sends searches again by itself (the client's wishlist): said as X-Requeries in
    // the handshakes of connections made while it holds. Some ultrapeers take only two leaves
    // that say so, so it holds only while there is something to search again.
    bool requeries = false;
    DynamicQuery::Settings dynamicQuery;
    // Ask the home router to forward the listening port; never done for a loopback address.
    bool mapPort = true;
    // Take TLS on the listening port (read when listening begins) and speak it to hosts known
    // to take it.
    bool tls = true;
};

} // namespace gnutella
