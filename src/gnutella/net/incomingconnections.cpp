#include "gnutella/net/incomingconnections.h"

#include "gnutella/net/clock.h"
#include "gnutella/net/descriptors.h"
#include "gnutella/net/networkcontext.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <optional>

namespace gnutella {

namespace {
constexpr int kAcceptRetryMs = 500;
constexpr qint64 kSilentUnderPressureMs = 1000;
constexpr int kMostAcceptedAtOnce = 16; // taken from the kernel before we look at them
} // namespace

IncomingConnections::IncomingConnections(NetworkContext& context, QObject* parent)
    : PeerFeature(parent), m_context(context), m_acceptResume(this)
{
    m_acceptResume.setSingleShot(true);
    m_acceptResume.setInterval(kAcceptRetryMs);
    connect(&m_acceptResume, &QTimer::timeout, this, &IncomingConnections::resumeAccepting);
}

IncomingConnections::~IncomingConnections() = default;

void IncomingConnections::add(Recogniser recogniser)
{
    m_peekBytes = std::max(m_peekBytes, std::max(recogniser.leastBytes, recogniser.mostBytes));
    m_recognisers.push_back(std::move(recogniser));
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
    m_server = m_makeServer ? m_makeServer() : std::make_unique<QTcpServer>();
    if (!m_server->listen(address, port)) {
        m_server.reset(); // not listening: hits, pongs and queries say so
        return false;
    }
    m_server->setMaxPendingConnections(kMostAcceptedAtOnce);
    connect(m_server.get(), &QTcpServer::newConnection, this, &IncomingConnections::acceptPending);
    // Out of descriptors, most likely: try again a little later rather than spin.
    connect(m_server.get(), &QTcpServer::acceptError, this, &IncomingConnections::pauseAccepting);
    emit listeningOn(m_server->serverAddress());
    return true;
}

quint16 IncomingConnections::listenPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

QHostAddress IncomingConnections::serverAddress() const
{
    return m_server ? m_server->serverAddress() : QHostAddress();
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
    for (const QTcpSocket* socket : m_awaiting.keys())
        if (socket->peerAddress().toIPv4Address() == ip)
            ++pending;
    for (const auto& peer : m_context.peers)
        if (!peer->outgoing && peer->connection->isHandshaking() && peer->address.ip == ip)
            ++pending;
    return pending;
}

void IncomingConnections::acceptPending()
{
    if (!m_server)
        return;
    int free = FreeDescriptors();
    if (pendingConnections() >= m_context.settings.mostPendingConnections)
        makeRoom();
    int room = m_context.settings.mostPendingConnections - pendingConnections();
    while (m_server->hasPendingConnections()) {
        if (room <= 0 || free < m_context.settings.descriptorReserve) {
            pauseAccepting();
            return;
        }
        QTcpSocket* socket = m_server->nextPendingConnection();
        emit reachedFrom(socket->peerAddress());
        const uint32_t ip = socket->peerAddress().toIPv4Address();
        if (m_context.settings.limitsAddress(ip) && pendingFrom(ip) >= m_context.settings.pendingPerAddress) {
            // One address does not get to keep others waiting.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        classify(socket);
        --room;
        --free;
    }
}

void IncomingConnections::makeRoom()
{
    dropSilentConnections();
    if (pendingConnections() >= m_context.settings.mostPendingConnections)
        dropOldestHandshake();
}

void IncomingConnections::dropOldestHandshake()
{
    // Peers are kept in the order they came; an address stalling many handshakes loses its
    // oldest, so that the cap never shuts out the others. A handshake takes a peer that means
    // it a moment (not yet heard from, its time is counted from when it came).
    const auto stalled = [](const Peer& peer) {
        return !peer.outgoing && peer.connection->isHandshaking() &&
               peer.lastHeard.elapsed() >= kSilentUnderPressureMs;
    };
    QHash<uint32_t, int> unfinished;
    for (const auto& peer : m_context.peers)
        if (stalled(*peer))
            ++unfinished[peer->address.ip];
    if (unfinished.isEmpty())
        return;
    const auto most = std::max_element(unfinished.constBegin(), unfinished.constEnd());
    const uint32_t ip = most.key();
    for (const auto& peer : m_context.peers)
        if (stalled(*peer) && peer->address.ip == ip) {
            peer->connection->close();
            return;
        }
}

void IncomingConnections::dropSilentConnections()
{
    // A peer that means to talk says so as soon as it connects; whoever holds a connection open
    // in silence while others wait behind it loses it.
    std::vector<QTcpSocket*> silent;
    for (auto it = m_awaiting.constBegin(); it != m_awaiting.constEnd(); ++it)
        if (now() - it.value() >= kSilentUnderPressureMs)
            silent.push_back(it.key());
    for (QTcpSocket* socket : silent) {
        stopAwaiting(socket);
        socket->abort();
        socket->deleteLater();
    }
}

void IncomingConnections::pauseAccepting()
{
    // New connections wait in the kernel's backlog meanwhile.
    m_server->pauseAccepting();
    m_acceptResume.start();
}

void IncomingConnections::resumeAccepting()
{
    if (!m_server)
        return;
    if (pendingConnections() >= m_context.settings.mostPendingConnections)
        makeRoom();
    if (pendingConnections() >= m_context.settings.mostPendingConnections ||
        FreeDescriptors() < m_context.settings.descriptorReserve) {
        m_acceptResume.start();
        return;
    }
    m_server->resumeAccepting();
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
