// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/peerlist.h"

#include "gnutella/net/bootstrap.h"
#include "gnutella/net/clock.h"
#include "gnutella/net/dialling.h"
#include "gnutella/net/networkcontext.h"
#include "gnutella/net/ownaddress.h"
#include "gnutella/net/peerintake.h"
#include "gnutella/protocol/pong.h"
#include "gnutella/protocol/vendormessage.h"

#include <QTcpSocket>
#include <algorithm>

namespace gnutella {

namespace {
// maintain runs on this period: keep-alive checks, then topping up outgoing attempts.
constexpr int kMaintenanceMs = 1000;
// A quiet peer gets a ping now and then (NetworkSettings); one silent this long is dropped.
constexpr qint64 kSilentLimitMs = 120 * 1000;
// An address whose peers keep coming back (each one costing a handshake and a route table)
// is turned away for the rest of the minute.
constexpr int kMostAdmittedPerMinute = 6;
// The window handed to m_admitted, which acceptPeer consults with a limit of
// kMostAdmittedPerMinute per address.
constexpr qint64 kAdmittedWindowMs = 60 * 1000;
} // namespace

// Registers this list in the shared context under the Connecting interface, where other features
// reach it through use.
PeerList::PeerList(NetworkContext& context, QObject* parent)
    : PeerFeature(parent), m_context(context), m_maintenance(this), m_admitted(kAdmittedWindowMs)
{
    // The timer is started only by connectNetwork or connectTo; until then maintain does not run
    // on a schedule.
    m_maintenance.setInterval(kMaintenanceMs);
    connect(&m_maintenance, &QTimer::timeout, this, &PeerList::maintain);
    context.offer<Connecting>(*this);
}

PeerList::~PeerList() = default;

// Besides taking peer handshakes on the port, keepUp runs each time the port starts listening.
void PeerList::attach(IncomingConnections& incoming)
{
    incoming.add(handshakes());
    connect(&incoming, &IncomingConnections::listeningOn, this, &PeerList::keepUp);
}

IncomingConnections::Recogniser PeerList::handshakes()
{
    IncomingConnections::Recogniser recogniser;
    // Last of all.
    recogniser.turn = 60;
    // Anything else (a TLS hello while TLS is off) is closed at once rather than awaited as a head.
    recogniser.mostBytes = 8;
    recogniser.recognise = [](const QByteArray& start) {
        // A head beginning with GNUTELLA, such as a GNUTELLA CONNECT line, is a peer handshake.
        return IncomingConnections::begins(start, "GNUTELLA");
    };
    recogniser.take = [this](QTcpSocket* socket, const IncomingConnections::Head&) {
        // Each accepted socket gets the engine's handshake settings plus two callbacks tied to it.
        // accept admits or refuses once the peer's headers are read, and tryHosts supplies the
        // listen addresses of our connected ultrapeers.
        Connection::Settings s = m_context.use<PeerIntake>().connectionSettings();
        // The socket's address, not where the peer listens. Its IP is captured by value for the
        // per-address limits in acceptPeer.
        HostAddress address{socket->peerAddress().toIPv4Address(), socket->peerPort()};
        s.accept = [this, ip = address.ip](const HandshakeBlock& peer) { return acceptPeer(peer, ip); };
        s.tryHosts = [this] { return connectedAddresses(); };
        // Adopted as incoming; the Connection is parented to this list.
        m_context.use<PeerIntake>().adopt(new Connection(socket, Connection::Role::Acceptor, s, this),
                                          address, false);
    };
    return recogniser;
}

// Only an ultrapeer that is not saying goodbye admits peers. Caps count established peers only, so
// handshakes still under way do not count towards maxLeaves or maxUltrapeers.
bool PeerList::acceptPeer(const HandshakeBlock& peer, uint32_t socketIp)
{
    if (!m_context.settings.ultrapeer || m_disconnecting)
        return false;
    // Our own address dialled back (through a host list that named it): not a peer.
    if (const auto listening = ListenAddressOf(peer, socketIp);
        listening && m_context.use<OwnAddress>().isOwnAddress(*listening))
        return false;
    // A missing header, or any value other than true after trimming and lowering, makes the peer a
    // leaf.
    const bool leaf = peer.header("X-Ultrapeer").trimmed().toLower() != "true";
    const NetworkSettings& settings = m_context.settings;
    int leaves = 0;
    int ultrapeers = 0;
    int sameRoleFromAddress = 0;
    for (const auto& p : m_context.peers)
        if (p->connection->isEstablished()) {
            (p->ultrapeer ? ultrapeers : leaves)++;
            // p->ultrapeer != leaf holds when both are leaves or both are ultrapeers, so only
            // peers of the newcomer's role from its IP are counted.
            if (p->address.ip == socketIp && p->ultrapeer != leaf)
                ++sameRoleFromAddress;
        }
    // With maxLeaves 30 and 30 leaves established, a 31st leaf is refused, from loopback too.
    if (leaf ? leaves >= settings.maxLeaves : ultrapeers >= settings.maxUltrapeers)
        return false;
    // Loopback is exempt unless limitLoopbackAddresses is set, leaving only the role caps above.
    if (!settings.limitsAddress(socketIp))
        return true;
    // The per-minute check runs last, so an address already at peersPerAddress uses up none of its
    // minute's allowance.
    return sameRoleFromAddress < settings.peersPerAddress &&
           m_admitted.take(socketIp, now(), kMostAdmittedPerMinute);
}

// Supplies tryHosts for accepted connections: established ultrapeers with a known listen IP and
// port that are not our own.
QList<HostAddress> PeerList::connectedAddresses() const
{
    // Only where peers listen: an incoming socket's port is not one anybody can dial.
    QList<HostAddress> hosts;
    for (const auto& peer : m_context.peers)
        if (peer->connection->isEstablished() && peer->ultrapeer && peer->listenAddress.ip != 0 &&
            peer->listenAddress.port != 0 && !m_context.use<OwnAddress>().isOwnAddress(peer->listenAddress))
            hosts << peer->listenAddress;
    return hosts;
}

// Clears any goodbye in progress, starts the one-second timer and runs a first round at once
// instead of waiting a tick.
void PeerList::connectNetwork()
{
    m_running = true;
    m_disconnecting = false;
    m_maintenance.start();
    maintain();
}

void PeerList::connectTo(const HostAddress& host)
{
    // None while saying goodbye, such as a plain retry of a TLS dial the goodbye ended.
    if (m_context.use<OwnAddress>().isOwnAddress(host) || m_disconnecting)
        return;
    // So keep-alives and status run even for a peer dialled by hand without connectNetwork.
    m_maintenance.start();
    // Kept among the cache's ultrapeers, so later rounds may offer it again.
    m_context.cache.add(HostCache::Ultrapeers, host);
    // Dialling chooses the socket; the connection is adopted as outgoing under the dialled
    // address.
    m_context.use<PeerIntake>().adopt(new Connection(m_context.use<Dialling>().dial(host),
                                                     Connection::Role::Initiator,
                                                     m_context.use<PeerIntake>().connectionSettings(), this),
                                      host, true);
}

// Marking the host a success first puts it ahead in the cache. It is dialled at once only while
// running and only when no peer has it as socket or listen address.
void PeerList::addHost(const HostAddress& host)
{
    m_context.cache.succeeded(host);
    m_context.cache.add(HostCache::Ultrapeers, host);
    const bool known = std::ranges::any_of(m_context.peers, [&host](const auto& peer) {
        return peer->address == host || peer->listenAddress == host;
    });
    if (m_running && !m_disconnecting && !known)
        connectTo(host);
}

void PeerList::disconnectNetwork()
{
    // Stopped before closing, so maintain cannot dial new hosts during the goodbye.
    m_maintenance.stop();
    m_disconnecting = true;
    // With no peers, closed() will not be called, so disconnected is reported here instead.
    if (m_context.peers.empty()) {
        reportDisconnected();
        return;
    }
    // The pointers are gathered first, since closing a connection may take its peer out of
    // m_context.peers during the loop.
    std::vector<Connection*> connections;
    for (const auto& peer : m_context.peers)
        connections.push_back(peer->connection);
    for (Connection* connection : connections)
        connection->close("Disconnecting");
}

void PeerList::reportDisconnected()
{
    m_disconnecting = false;
    m_running = false;
    // Queued through a zero timer, so disconnected is emitted after the current call returns
    // rather than from inside closed() or disconnectNetwork.
    QTimer::singleShot(0, this, &PeerList::disconnected);
}

// A peer silent over 120 s is closed. A quieter one gets a ping once both its silence and the time
// since our last ping exceed pingAfterMilliseconds. With 30 s, a peer silent 45 s and pinged 35 s
// ago gets one.
void PeerList::keepAlive()
{
    // Closed after the loop, since a close may change m_context.peers.
    std::vector<Connection*> silent;
    for (const auto& peer : m_context.peers) {
        if (!peer->connection->isEstablished())
            continue;
        if (peer->lastHeard.elapsed() > kSilentLimitMs) {
            silent.push_back(peer->connection);
        } else if (const qint64 quiet = m_context.settings.pingAfterMilliseconds;
                   peer->lastHeard.elapsed() > quiet && peer->lastPing.elapsed() > quiet) {
            // TTL 1 and hops 0, so the ping goes to this neighbour only.
            peer->connection->send(Message{{NewGuid(), Ping, 1, 0, 0}, {}});
            peer->lastPing.start();
        }
    }
    for (Connection* connection : silent)
        connection->close("No answer");
}

// Keep-alive runs even when stopped, so peers added by hand are still checked. While stopped or
// leaving, probing of the caches ends and the status falls back to NotConnecting.
void PeerList::maintain()
{
    keepAlive();
    if (!m_running || m_disconnecting) {
        if (m_bootstrap)
            m_bootstrap->stopProbing();
        updateStatus(0, 0);
        return;
    }
    // Only outgoing peers count towards targetUltrapeers; incoming ones do not fill it.
    int ultrapeers = 0;
    int attempts = 0;
    for (const auto& peer : m_context.peers) {
        if (!peer->outgoing)
            continue;
        if (peer->connection->isEstablished())
            ++ultrapeers;
        else if (peer->connection->isHandshaking())
            ++attempts;
    }
    // With a node connected, no more hosts are wanted from the caches.
    if (ultrapeers > 0 && m_bootstrap)
        m_bootstrap->stopProbing();
    const NetworkSettings& settings = m_context.settings;
    // With target 4, one established and one handshaking, up to two more hosts are dialled, as
    // long as attempts stay below concurrentAttempts.
    while (ultrapeers + attempts < settings.targetUltrapeers && attempts < settings.concurrentAttempts) {
        // Rebuilt on each pass because connectTo adopts the new peer into m_context.peers, so the
        // host just dialled is excluded next time.
        QList<HostAddress> exclude = m_context.use<OwnAddress>().ownAddresses();
        for (const auto& peer : m_context.peers)
            exclude << peer->address << peer->listenAddress;
        const auto host = m_context.cache.next(now(), exclude);
        if (!host) {
            // Nothing left to try: ask the bootstrap caches (now and then, not every tick).
            if (settings.bootstrap && ultrapeers == 0 && attempts == 0) {
                // Made on first need and kept for later rounds, with its signals connected once.
                if (!m_bootstrap) {
                    m_bootstrap = std::make_unique<Bootstrap>(m_context.cache, settings.vendor, "1.0.0");
                    m_bootstrap->setRetryWaits(settings.bootstrapRetryMs);
                    // Hosts a round brought, or a network that came up, are tried at once.
                    connect(m_bootstrap.get(), &Bootstrap::finished, this, &PeerList::maintain,
                            Qt::QueuedConnection);
                    connect(m_bootstrap.get(), &Bootstrap::networkMayBeUp, this, &PeerList::maintain,
                            Qt::QueuedConnection);
                }
                m_bootstrap->run();
            }
            // Ends this tick's dialling whether or not a bootstrap round was started.
            break;
        }
        // A host is tried once per wait; success clears it.
        m_context.cache.failed(*host, now());
        connectTo(*host);
        ++attempts;
    }
    updateStatus(ultrapeers, attempts);
}

// Precedence: stopped or leaving, then any established peer (incoming ones too), then no hosts
// known and no bootstrap, then the bootstrap's last outcome; otherwise LookingForHosts.
// statusChanged fires only when the status or the next round time differ.
void PeerList::updateStatus(int ultrapeers, int attempts)
{
    NetworkStatus status = NetworkStatus::LookingForHosts;
    if (!m_running || m_disconnecting)
        status = NetworkStatus::NotConnecting;
    else if (ultrapeers > 0 || std::ranges::any_of(m_context.peers, [](const auto& peer) {
                 return peer->connection->isEstablished();
             }))
        status = NetworkStatus::Connected;
    else if (attempts == 0 && !m_context.settings.bootstrap && !m_context.cache.knowsHosts())
        status = NetworkStatus::NoHostsKnown;
    else if (attempts == 0 && m_bootstrap && !m_bootstrap->running()) {
        // Bootstrap's outcome is reported only when it is idle and no dial is in flight; while a
        // round runs, LookingForHosts stands.
        if (m_bootstrap->offline() || m_bootstrap->lastOutcome() == RoundSchedule::Outcome::NoNetwork)
            status = NetworkStatus::NoNetwork;
        else if (m_bootstrap->lastOutcome() == RoundSchedule::Outcome::Silent)
            status = NetworkStatus::CachesSilent;
    }
    // Connected reports 0, as no round is awaited then.
    const qint64 nextRoundAt =
        m_bootstrap && status != NetworkStatus::Connected ? m_bootstrap->nextRoundAt() : 0;
    if (status == m_status && nextRoundAt == m_nextRoundAt)
        return;
    m_status = status;
    m_nextRoundAt = nextRoundAt;
    emit statusChanged();
}

// An outgoing handshake that got this far marks the dialled host a success. An incoming peer's
// stated listen address replaces the 0 default, and only an ultrapeer's is learnt as a host.
void PeerList::readHeaders(Peer& peer, const HandshakeBlock& theirs)
{
    if (peer.outgoing) {
        m_context.cache.succeeded(peer.address);
    } else if (const auto listening = ListenAddressOf(theirs, peer.address.ip)) {
        peer.listenAddress = *listening;
        if (peer.ultrapeer)
            m_context.learnHost(HostCache::Ultrapeers, *listening);
    }
}

void PeerList::established(Peer& peer)
{
    // Hosts the peer suggests are worth knowing.
    for (const HostAddress& host : ParseTryHosts(peer.connection->peerHeaders().header("X-Try-Ultrapeers")))
        m_context.learnHost(HostCache::Ultrapeers, host);
    // Which vendor messages we read, so peers know what they may ask.
    peer.connection->send(Message{{NewGuid(), Vendor, 1, 0, 0},
                                  VendorMessage::supported(VendorMessage::understood()).encode()});
}

void PeerList::closed(Peer&)
{
    // closed runs after the peer left the list, so an empty list here means the last peer of a
    // goodbye has gone.
    if (m_disconnecting && m_context.peers.empty())
        reportDisconnected();
}

// Pings and pongs stop here, even pongs that fail to decode, so later features never see them;
// every other type passes on.
bool PeerList::message(Peer& peer, const Message& message)
{
    switch (message.header.type) {
    case Ping:
        answerPing(peer, message);
        return true;
    case Pong:
        if (const auto pong = PongPayload::decode(message.payload)) {
            bool ultrapeer = false;
            // A pong carrying a GGEP UP extension is filed as an ultrapeer, any other as a plain
            // host.
            for (const GgepExtension& e : pong->ggep)
                ultrapeer = ultrapeer || e.id == "UP";
            m_context.learnHost(ultrapeer ? HostCache::Ultrapeers : HostCache::Hosts,
                                HostAddress{pong->ip, pong->port});
        }
        return true;
    default:
        return false;
    }
}

void PeerList::answerPing(Peer& peer, const Message& message)
{
    // The address the world sees on this link, never 0.0.0.0; a pong cannot ask for a push, so
    // where only a push reaches us it names no port, which no host cache keeps.
    const HostAddress own = m_context.use<OwnAddress>().ownNodeOn(*peer.connection->socket());
    PongPayload pong;
    pong.ip = own.ip;
    pong.port = m_context.use<OwnAddress>().needsPush(own) ? 0 : own.port;
    // Count and total size of shared files. Three files of 1 MiB each give files 3 and kilobytes
    // 3072; integer division drops any remainder.
    pong.files = uint32_t(m_context.shares.files().size());
    uint64_t bytes = 0;
    for (const SharedIndex::File& file : m_context.shares.files())
        bytes += file.size;
    pong.kilobytes = uint32_t(bytes / 1024);
    // Only in ultrapeer mode does the pong carry UP, which the pong handler above reads to file a
    // host as an ultrapeer.
    if (m_context.settings.ultrapeer)
        pong.ggep = {{"UP", QByteArray("\x01\x00\x00", 3)}};
    // TLS is sent as an empty extension, only when Dialling reports that TLS is accepted.
    if (m_context.use<Dialling>().acceptsTls())
        pong.ggep.push_back({"TLS", {}});
    // Reuses the ping's GUID. TTL is one more than the ping's hops, so a neighbour's ping at hops
    // 0 is answered with TTL 1.
    peer.connection->send(
        Message{{message.header.guid, Pong, uint8_t(message.header.hops + 1), 0, 0}, pong.encode()});
}

} // namespace gnutella
