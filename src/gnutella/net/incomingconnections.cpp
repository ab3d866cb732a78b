// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/incomingconnections.h"

#include "gnutella/net/clock.h"
#include "gnutella/net/descriptors.h"
#include "gnutella/net/networkcontext.h"

#include <QTcpSocket>
#include <algorithm>
#include <optional>

namespace gnutella {

namespace {
constexpr int kAcceptRetryMs = 500;
// A connection pending this long without getting through gives its place to a newcomer when
// there is no other room.
constexpr qint64 kStalledMs = 1000;
constexpr int kMostAcceptedAtOnce = 16; // before the thread gets on with its other work
constexpr qint64 kArrivalWindowMs = 60 * 1000;
} // namespace

IncomingConnections::IncomingConnections(NetworkContext& context, QObject* parent)
    : PeerFeature(parent), m_context(context), m_listener(this), m_arrivals(kArrivalWindowMs),
      m_acceptResume(this)
{
    m_acceptResume.setSingleShot(true);
    m_acceptResume.setInterval(kAcceptRetryMs);
    connect(&m_acceptResume, &QTimer::timeout, this, &IncomingConnections::resumeAccepting);
    m_listener.setScreen([this](const QHostAddress& from) { return admits(from); });
    connect(&m_listener, &Listener::pending, this, &IncomingConnections::acceptPending);
    // Out of descriptors, most likely: try again a little later rather than spin.
    connect(&m_listener, &Listener::acceptFailed, this, &IncomingConnections::pauseAccepting);
    context.offer<Listening>(*this);
}

IncomingConnections::~IncomingConnections() = default;

void IncomingConnections::add(Recogniser recogniser)
{
    m_peekBytes = std::max(m_peekBytes, std::max(recogniser.leastBytes, recogniser.mostBytes));
    const auto later = std::ranges::upper_bound(m_recognisers, recogniser.turn, {}, &Recogniser::turn);
    m_recognisers.insert(later, std::move(recogniser));
}

bool IncomingConnections::isHttpRequest(const QByteArray& firstBytes)
{
    return firstBytes.startsWith("GET ") || firstBytes.startsWith("HEAD");
}

IncomingConnections::Verdict IncomingConnections::begins(const QByteArray& firstBytes, const QByteArray& text)
{
    if (firstBytes.startsWith(text))
        return Verdict::Mine;
    return text.startsWith(firstBytes) ? Verdict::NeedMore : Verdict::NotMine;
}

bool IncomingConnections::listen(const QHostAddress& address, quint16 port)
{
    // Not listening: hits, pongs and queries say so.
    if (!m_listener.listen(address, port))
        return false;
    emit listeningOn(m_listener.address());
    return true;
}

quint16 IncomingConnections::listenPort() const
{
    return m_listener.port();
}

QHostAddress IncomingConnections::listenAddress() const
{
    return m_listener.address();
}

int IncomingConnections::pendingConnections() const
{
    int pending = int(m_awaiting.size());
    for (const auto& peer : m_context.peers)
        if (!peer->outgoing && peer->connection->isHandshaking())
            ++pending;
    return pending;
}

int IncomingConnections::pendingFrom(uint32_t ip) const
{
    int pending = 0;
    for (auto it = m_awaiting.constBegin(); it != m_awaiting.constEnd(); ++it)
        if (it.key()->peerAddress().toIPv4Address() == ip)
            ++pending;
    for (const auto& peer : m_context.peers)
        if (!peer->outgoing && peer->connection->isHandshaking() && peer->address.ip == ip)
            ++pending;
    return pending;
}

bool IncomingConnections::admits(const QHostAddress& from)
{
    emit reachedFrom(from);
    const uint32_t ip = from.toIPv4Address();
    const NetworkSettings& settings = m_context.settings;
    // One address does not get to keep others waiting, nor to have us make and drop connection
    // after connection as fast as it opens them.
    return !settings.limitsAddress(ip) ||
           (pendingFrom(ip) < settings.pendingPerAddress &&
            m_arrivals.take(ip, now(), settings.connectionsPerAddressPerMinute));
}

void IncomingConnections::acceptPending()
{
    if (!m_listener.listening())
        return;
    int free = FreeDescriptors();
    for (int taken = 0; taken < kMostAcceptedAtOnce; ++taken) {
        // At the cap, the one to give its place is chosen before a newcomer is taken.
        const bool full = pendingConnections() >= m_context.settings.mostPendingConnections;
        const Stalled giving = full ? oldestStalled() : Stalled{};
        if (free < m_context.settings.descriptorReserve || (full && !giving.socket && !giving.handshake)) {
            pauseAccepting();
            return;
        }
        QTcpSocket* socket = m_listener.next();
        if (!socket)
            return;
        drop(giving);
        classify(socket);
        --free;
    }
}

IncomingConnections::Stalled IncomingConnections::oldestStalled() const
{
    const qint64 time = now();
    Stalled oldest;
    qint64 came = time - kStalledMs + 1;
    for (auto it = m_awaiting.constBegin(); it != m_awaiting.constEnd(); ++it)
        if (it.value() < came) {
            came = it.value();
            oldest = {it.key(), nullptr};
        }
    for (const auto& peer : m_context.peers) {
        if (peer->outgoing || !peer->connection->isHandshaking())
            continue;
        // A handshake has heard no message yet: its time counts from when it came.
        const qint64 handshakeCame = time - peer->lastHeard.elapsed();
        if (handshakeCame < came) {
            came = handshakeCame;
            oldest = {nullptr, peer->connection};
        }
    }
    return oldest;
}

bool IncomingConnections::roomForOne() const
{
    if (pendingConnections() < m_context.settings.mostPendingConnections)
        return true;
    const Stalled stalled = oldestStalled();
    return stalled.socket || stalled.handshake;
}

void IncomingConnections::drop(const Stalled& stalled)
{
    if (stalled.handshake) {
        stalled.handshake->close();
    } else if (stalled.socket) {
        stopAwaiting(stalled.socket);
        stalled.socket->abort();
        stalled.socket->deleteLater();
    }
}

void IncomingConnections::pauseAccepting()
{
    // New connections wait in the kernel's backlog meanwhile.
    m_listener.pause();
    m_acceptResume.start();
}

void IncomingConnections::resumeAccepting()
{
    if (!m_listener.listening())
        return;
    if (!roomForOne() || FreeDescriptors() < m_context.settings.descriptorReserve) {
        m_acceptResume.start();
        return;
    }
    m_listener.resume();
    acceptPending();
}

void IncomingConnections::awaitMore(QTcpSocket* socket, const std::function<void(QTcpSocket*)>& next)
{
    if (socket->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        return; // waiting already
    socket->setParent(this);
    if (!m_awaiting.contains(socket))
        m_awaiting.insert(socket, now());
    connect(socket, &QObject::destroyed, this, [this, socket] { m_awaiting.remove(socket); });
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, &QTcpSocket::deleteLater);
    timeout->start(m_context.settings.firstBytesMilliseconds);
    connect(socket, &QTcpSocket::readyRead, this, [socket, next] { next(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QTcpSocket::deleteLater);
}

void IncomingConnections::stopAwaiting(QTcpSocket* socket)
{
    m_awaiting.remove(socket);
    socket->disconnect();
    qDeleteAll(socket->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly));
}

void IncomingConnections::recogniseLater(QTcpSocket* socket)
{
    awaitMore(socket, [this](QTcpSocket* s) { classify(s); });
}

void IncomingConnections::classify(QTcpSocket* socket)
{
    const QByteArray start = socket->peek(m_peekBytes);
    for (size_t i = 0; i < m_recognisers.size(); ++i) {
        const Recogniser& recogniser = m_recognisers[i];
        const Verdict verdict =
            start.size() < recogniser.leastBytes ? Verdict::NeedMore : recogniser.recognise(start);
        if (verdict == Verdict::NotMine)
            continue;
        if (verdict == Verdict::NeedMore) {
            recogniseLater(socket);
            return;
        }
        stopAwaiting(socket);
        if (recogniser.mostHeadBytes > 0)
            readHead(socket, i);
        else
            recogniser.take(socket, {});
        return;
    }
    stopAwaiting(socket);
    socket->deleteLater();
}

void IncomingConnections::readHead(QTcpSocket* socket, size_t index)
{
    const Recogniser& recogniser = m_recognisers[index];
    const QByteArray seen = socket->peek(recogniser.mostHeadBytes + 4);
    const qsizetype end = seen.indexOf("\n\n");
    const qsizetype crlfEnd = seen.indexOf("\r\n\r\n");
    std::optional<Head> head;
    if (crlfEnd >= 0 && (end < 0 || crlfEnd < end))
        head = Head{seen.left(crlfEnd), crlfEnd + 4};
    else if (end >= 0)
        head = Head{seen.left(end), end + 2};
    if (head) {
        stopAwaiting(socket);
        recogniser.take(socket, *head);
    } else if (seen.size() > recogniser.mostHeadBytes) {
        socket->deleteLater();
    } else {
        awaitMore(socket, [this, index](QTcpSocket* s) { readHead(s, index); });
    }
}

} // namespace gnutella
