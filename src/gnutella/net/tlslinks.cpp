// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/tlslinks.h"

#include "gnutella/net/clock.h"
#include "gnutella/net/connecting.h"
#include "gnutella/net/networkcontext.h"
#include "gnutella/net/tlsidentity.h"
#include "gnutella/protocol/pong.h"

#include <QSslSocket>

namespace gnutella {

namespace {
constexpr char kRecordHandshake = 0x16;
constexpr char kMajorVersion = 0x03;
constexpr char kHighestMinorVersion = 0x04; // TLS 1.3 (3.0 is SSL 3, 3.1 TLS 1.0)
constexpr qint64 kAnsweredWindowMs = 60 * 1000;
// Set on a socket we dial over TLS until it is encrypted; kept by hand, since what a TLS socket
// says of itself once its connection broke is no longer what it was.
constexpr const char* kTlsHandshakeProperty = "tlsHandshake";
} // namespace

bool InTlsHandshake(const QTcpSocket& socket)
{
    return socket.property(kTlsHandshakeProperty).toBool();
}

TlsLinks::TlsLinks(NetworkContext& context, QObject* parent)
    : PeerFeature(parent), m_context(context), m_answeredFrom(kAnsweredWindowMs),
      m_answered(kAnsweredWindowMs)
{
    context.offer<Dialling>(*this);
    context.offer<TlsUpgrade>(*this);
}

TlsLinks::~TlsLinks() = default;

IncomingConnections::Verdict TlsLinks::hello(const QByteArray& firstBytes)
{
    using Verdict = IncomingConnections::Verdict;
    if (firstBytes.isEmpty())
        return Verdict::NeedMore;
    if (firstBytes[0] != kRecordHandshake || (firstBytes.size() > 1 && firstBytes[1] != kMajorVersion) ||
        (firstBytes.size() > 2 && (firstBytes[2] < 0 || firstBytes[2] > kHighestMinorVersion)))
        return Verdict::NotMine;
    return firstBytes.size() < 3 ? Verdict::NeedMore : Verdict::Mine;
}

void TlsLinks::attach(IncomingConnections& incoming)
{
    incoming.setSocketMaker([this] { return acceptedSocket(); });
    incoming.add(hellos());
    connect(&incoming, &IncomingConnections::listeningOn, this, &TlsLinks::listeningOn);
}

IncomingConnections::Recogniser TlsLinks::hellos()
{
    IncomingConnections::Recogniser recogniser;
    // First of all: what a TLS link says inside is asked again.
    recogniser.turn = 10;
    recogniser.leastBytes = 1;
    recogniser.mostBytes = 3;
    recogniser.recognise = [this](const QByteArray& start) {
        return m_accepting ? hello(start) : IncomingConnections::Verdict::NotMine;
    };
    recogniser.take = [this](QTcpSocket* socket, const IncomingConnections::Head&) {
        startServerHandshake(socket);
    };
    return recogniser;
}

void TlsLinks::listeningOn()
{
    m_accepting = usable();
}

QTcpSocket* TlsLinks::acceptedSocket() const
{
    if (m_accepting)
        return new QSslSocket;
    return new QTcpSocket;
}

bool TlsLinks::usable()
{
    if (!m_context.settings.tls)
        return false;
    if (!m_configuration)
        m_configuration = TlsIdentity::configuration();
    return !m_configuration->isNull();
}

QSslSocket* TlsLinks::mayTurnTls(QTcpSocket* socket)
{
    auto* tls = qobject_cast<QSslSocket*>(socket);
    // TLS inside a TLS link is no link of ours.
    if (!tls || tls->mode() != QSslSocket::UnencryptedMode || !usable() ||
        !answers(tls->peerAddress().toIPv4Address()))
        return nullptr;
    tls->setSslConfiguration(*m_configuration);
    return tls;
}

void TlsLinks::startServerHandshake(QTcpSocket* socket)
{
    QSslSocket* tls = mayTurnTls(socket);
    if (!tls) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Until the peer says what it wants inside, the connection counts as one yet to say it, with
    // the same time to do so; a broken handshake ends it at once.
    m_context.use<Listening>().recogniseLater(tls);
    connect(tls, &QSslSocket::errorOccurred, tls, &QObject::deleteLater);
    tls->startServerEncryption();
}

bool TlsLinks::upgrade(QTcpSocket& socket, const QByteArray& agreement)
{
    QSslSocket* tls = m_accepting ? mayTurnTls(&socket) : nullptr;
    if (!tls)
        return false;
    // Written plain, as the socket is not yet encrypting; the peer's hello follows it.
    tls->write(agreement);
    tls->startServerEncryption();
    return true;
}

bool TlsLinks::answers(uint32_t ip)
{
    const NetworkSettings& settings = m_context.settings;
    return !settings.limitsAddress(ip) ||
           (m_answeredFrom.take(ip, now(), settings.tlsHandshakesPerAddressPerMinute) &&
            m_answered.take(now(), settings.tlsHandshakesPerMinute));
}

QTcpSocket* TlsLinks::dial(const HostAddress& host)
{
    const QHostAddress address(host.ip);
    if (!usable() || !m_context.cache.takesTls(host)) {
        auto* socket = new QTcpSocket;
        m_context.use<Listening>().bindToListenAddress(*socket);
        socket->connectToHost(address, host.port);
        return socket;
    }
    auto* socket = new QSslSocket;
    socket->setSslConfiguration(*m_configuration);
    socket->setProperty(kTlsHandshakeProperty, true);
    m_context.use<Listening>().bindToListenAddress(*socket);
    // The connection writes its handshake once connected; the socket holds it until encrypted.
    connect(socket, &QSslSocket::connected, this, [this, socket] { m_handshaking.insert(socket); });
    connect(socket, &QSslSocket::encrypted, this, [this, socket, host] {
        socket->setProperty(kTlsHandshakeProperty, false);
        m_handshaking.remove(socket);
        m_context.cache.madeTls(host);
    });
    connect(socket, &QObject::destroyed, this, [this, socket] { m_handshaking.remove(socket); });
    socket->connectToHostEncrypted(address.toString(), host.port);
    return socket;
}

void TlsLinks::addHeaders(Connection::Settings& ours) const
{
    if (m_accepting)
        ours.extraHeaders["TLS"] = "1.0";
}

void TlsLinks::readHeaders(Peer& peer, const HandshakeBlock& theirs)
{
    const std::optional<HostAddress> listening =
        peer.outgoing ? std::optional(peer.address) : ListenAddressOf(theirs, peer.address.ip);
    if (!listening)
        return;
    const QByteArray said = theirs.header("TLS").trimmed().toLower();
    const auto* tls = qobject_cast<const QSslSocket*>(peer.connection->socket());
    // A peer that speaks TLS to us takes it too, as we do.
    if ((tls && tls->isEncrypted()) || (!said.isEmpty() && said != "false" && said != "0"))
        m_context.cache.heardTls(*listening);
}

void TlsLinks::closed(Peer& peer)
{
    if (!m_handshaking.remove(peer.connection->socket()))
        return;
    // The host answered but not in TLS: it does not take it; dialled again, plainly.
    m_context.cache.failedTls(peer.address);
    m_context.use<Connecting>().connectTo(peer.address);
}

bool TlsLinks::message(Peer&, const Message& message)
{
    if (message.header.type != Pong)
        return false;
    if (const auto pong = PongPayload::decode(message.payload))
        for (const GgepExtension& extension : pong->ggep)
            if (extension.id == "TLS")
                m_context.cache.heardTls(HostAddress{pong->ip, pong->port});
    return false; // the peer list learns the host itself
}

} // namespace gnutella
