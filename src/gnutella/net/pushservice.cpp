// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/pushservice.h"

#include "gnutella/net/addresspolicy.h"
#include "gnutella/net/clock.h"
#include "gnutella/net/dialling.h"
#include "gnutella/net/externaladdress.h"
#include "gnutella/net/hostdial.h"
#include "gnutella/net/listening.h"
#include "gnutella/net/networkcontext.h"
#include "gnutella/net/ownaddress.h"
#include "gnutella/net/pushproxyclient.h"
#include "gnutella/net/uploads.h"
#include "gnutella/protocol/proxiedpush.h"
#include "gnutella/protocol/pushproxymessages.h"
#include "gnutella/transfer/httphead.h"
#include "gnutella/transfer/uploadsession.h"

#include <QTcpSocket>
#include <algorithm>

namespace gnutella {

namespace {
// Push routes and hits' push proxies, each.
constexpr int kMostPushEntries = 20000;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kMostProxyClients = 16;      // push-proxy requests of ours under way at once
constexpr int kProxiedPushAnswerMs = 5000; // for the requester to take our answer
} // namespace

PushService::PushService(NetworkContext& context, QObject* parent)
    : PeerFeature(parent), m_context(context), m_pushRoutes(kMostPushEntries)
{
    context.offer<PushProxies>(*this);
}

void PushService::attach(IncomingConnections& incoming)
{
    incoming.add(proxyRequests());
    incoming.add(givLines());
}

IncomingConnections::Recogniser PushService::proxyRequests()
{
    IncomingConnections::Recogniser recogniser;
    // Before the downloads' requests, which are HTTP too.
    recogniser.turn = 30;
    // A request to a push proxy shows itself within its first line.
    recogniser.mostBytes = int(ProxiedPush::RecogniseBytes);
    recogniser.recognise = [](const QByteArray& start) {
        if (!IncomingConnections::isHttpRequest(start))
            return IncomingConnections::Verdict::NotMine;
        switch (ProxiedPush::recognise(start.left(ProxiedPush::RecogniseBytes))) {
        case ProxiedPush::Kind::Yes:
            return IncomingConnections::Verdict::Mine;
        case ProxiedPush::Kind::NeedMore:
            return IncomingConnections::Verdict::NeedMore;
        default:
            return IncomingConnections::Verdict::NotMine;
        }
    };
    recogniser.mostHeadBytes = HttpHeadReader::MaxBytes;
    recogniser.take = [this](QTcpSocket* socket, const IncomingConnections::Head&) {
        answerProxyRequest(socket);
    };
    return recogniser;
}

IncomingConnections::Recogniser PushService::givLines()
{
    IncomingConnections::Recogniser recogniser;
    recogniser.turn = 40;
    recogniser.recognise = [](const QByteArray& start) {
        return start.startsWith("GIV ") ? IncomingConnections::Verdict::Mine
                                        : IncomingConnections::Verdict::NotMine;
    };
    recogniser.mostHeadBytes = GivLine::MaxBytes;
    recogniser.take = [this](QTcpSocket* socket, const IncomingConnections::Head& head) {
        socket->read(head.bytes);
        // From here on the socket is the handler's.
        const auto giv = GivLine::parse(head.text.split('\n').front().trimmed());
        if (!giv || !m_context.givHandler) {
            socket->deleteLater();
            return;
        }
        socket->setParent(nullptr);
        m_context.givHandler(*giv, socket);
    };
    return recogniser;
}

bool PushService::sendPush(const QByteArray& serventGuid, uint32_t index)
{
    std::vector<Connection*> routes;
    // A route closes before the peer list lets it go (at the next turn of the event loop); a push
    // sent on it then would be lost, so only a live one counts.
    if (Connection* route = m_pushRoutes.route(serventGuid); route && route->isEstablished())
        routes.push_back(route);
    else if (m_hitProxies.contains(serventGuid))
        return pushThroughProxies(serventGuid, index);
    else
        for (const auto& peer : m_context.peers)
            if (peer->connection->isEstablished() && peer->ultrapeer)
                routes.push_back(peer->connection);
    if (routes.empty())
        return false;
    // The pushed host connects to the address that faces our ultrapeer.
    if (!m_context.use<Listening>().listening() &&
        !m_context.use<Listening>().listen(routes.front()->socket()->localAddress(), 0))
        return false;
    // Named as on a hit, never 0.0.0.0 when we listen on every address.
    const HostAddress own = m_context.use<OwnAddress>().ownNodeOn(*routes.front()->socket());
    PushPayload push;
    push.serventGuid = serventGuid;
    push.index = index;
    push.ip = own.ip;
    push.port = own.port;
    push.tls = m_context.use<Dialling>().acceptsTls();
    const Message message{{NewGuid(), Push, uint8_t(NetworkContext::MaxTtlPlusHops), 0, 0}, push.encode()};
    for (Connection* route : routes)
        route->send(message);
    return true;
}

bool PushService::pushThroughProxies(const QByteArray& serventGuid, uint32_t index)
{
    if (m_proxyClients >= kMostProxyClients)
        return false;
    ++m_proxyClients;
    const auto ownNode = [this](const QTcpSocket& link) -> std::optional<HostAddress> {
        // The pushed host connects to the address that faces the proxy.
        if (!m_context.use<Listening>().listening() &&
            !m_context.use<Listening>().listen(link.localAddress(), 0))
            return std::nullopt;
        return m_context.use<OwnAddress>().ownNodeOn(link);
    };
    auto* client = new PushProxyClient(serventGuid, index, m_hitProxies.value(serventGuid), ownNode, this);
    connect(client, &PushProxyClient::finished, this, [this, client](bool accepted) {
        --m_proxyClients;
        if (accepted)
            ++m_proxiedPushes;
        client->deleteLater();
    });
    client->start();
    return true;
}

void PushService::answerProxyRequest(QTcpSocket* socket)
{
    HttpHead head;
    QByteArray rest;
    HttpHeadReader reader;
    const bool complete = reader.feed(socket->readAll(), head, rest) == HttpHeadReader::Result::Complete;
    PushProxyServer::Answer answer;
    if (complete)
        answer = m_pushProxyServer.answer(head, socket->peerAddress().toIPv4Address());
    if (answer.status == 202)
        answer.leaf->send(Message{{NewGuid(), Push, 1, 0, 0}, answer.push.encode()});
    // One answer, then the connection ends; a requester that does not take it is not waited for.
    socket->setParent(this);
    socket->write(PushProxyServer::response(answer.status, m_context.settings.userAgent));
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kProxiedPushAnswerMs, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

QList<HostAddress> PushService::pushProxies() const
{
    QList<HostAddress> proxies;
    for (const auto& peer : m_context.peers)
        if (peer->pushProxy.port != 0 && proxies.size() < qsizetype(QueryHitPayload::MaxPushProxies))
            proxies << peer->pushProxy;
    return proxies;
}

void PushService::learnProxies(const QueryHitPayload& hit, uint32_t ownAddress)
{
    // Only addresses we would connect to on a stranger's word are kept.
    std::vector<HostAddress> proxies;
    for (const HostAddress& proxy : hit.pushProxies)
        if (MayConnectOnPeersWord(proxy, ownAddress))
            proxies.push_back(proxy);
    if (hit.needsPush && !proxies.empty()) {
        if (m_hitProxies.size() >= kMostPushEntries)
            m_hitProxies.clear();
        m_hitProxies.insert(hit.serventGuid, proxies);
    }
}

void PushService::addHeaders(Connection::Settings& ours) const
{
    if (!m_context.settings.ultrapeer && m_context.use<OwnAddress>().firewalled())
        ours.pushProxies = pushProxies();
}

void PushService::askToProxy(Peer& peer, uint16_t version)
{
    // A firewalled leaf asks each of its ultrapeers once to take pushes for it, under its servent
    // GUID, in the version the ultrapeer listed: some answer no other.
    if (!peer.pushProxyAsked && !m_context.settings.ultrapeer && peer.ultrapeer &&
        m_context.use<OwnAddress>().firewalled()) {
        peer.pushProxyAsked = true;
        peer.connection->send(
            Message{{m_context.serventGuid, Vendor, 1, 0, 0}, PushProxyRequest::encode(version)});
    }
}

void PushService::closed(Peer& peer)
{
    m_pushRoutes.forget(peer.connection);
    m_pushProxyServer.forget(peer.connection);
    if (peer.pushProxy.port != 0)
        emit proxiesChanged();
}

bool PushService::message(Peer& peer, const Message& message)
{
    switch (message.header.type) {
    case Push:
        handlePush(peer.connection, message);
        return true;
    case QueryHit:
        // A hit ends with its servent's GUID: pushes to that servent go back this way. The hit
        // itself is for query routing.
        if (message.payload.size() >= 27)
            m_pushRoutes.remember(message.payload.right(16), peer.connection);
        return false;
    case Vendor:
        // A peer that lists no request we speak is not asked: it would not answer.
        if (const auto listed = PushProxyRequest::versionListed(message.payload))
            askToProxy(peer, *listed);
        return handleProxyVendor(peer, message);
    default:
        return false;
    }
}

bool PushService::handleProxyVendor(Peer& from, const Message& message)
{
    if (PushProxyRequest::matches(message.payload))
        adoptLeaf(from, message.header.guid);
    else if (PushProxyCancel::matches(message.payload))
        // Its hits name us no more: a downloader asking us to push it hears that it is gone.
        m_pushProxyServer.forget(from.connection);
    else if (const auto ack = PushProxyAcknowledgement::decode(message.payload))
        takeProxy(from, *ack);
    else
        return false;
    return true;
}

void PushService::adoptLeaf(Peer& leaf, const QByteArray& serventGuid)
{
    // Only an ultrapeer serves, and only its leaves.
    if (!m_context.settings.ultrapeer || leaf.ultrapeer || !m_context.use<Listening>().listening())
        return;
    m_pushProxyServer.adopt(serventGuid, leaf.connection);
    const HostAddress own = m_context.use<OwnAddress>().ownNodeOn(*leaf.connection->socket());
    leaf.connection->send(
        Message{{serventGuid, Vendor, 1, 0, 0}, PushProxyAcknowledgement{own.ip, own.port}.encode()});
}

void PushService::takeProxy(Peer& ultrapeer, const PushProxyAcknowledgement& ack)
{
    if (m_context.settings.ultrapeer || !ultrapeer.ultrapeer)
        return;
    // Where we reached the ultrapeer is where downloaders reach it too, unless that is a private
    // address and the ultrapeer names one that is not.
    uint32_t proxyIp = ultrapeer.connection->socket()->peerAddress().toIPv4Address();
    if (ExternalAddress::isPrivate(proxyIp) && ack.ip != 0 && !ExternalAddress::isPrivate(ack.ip))
        proxyIp = ack.ip;
    ultrapeer.pushProxy = HostAddress{proxyIp, ack.port};
    emit proxiesChanged();
}

void PushService::handlePush(Connection* from, const Message& message)
{
    const auto push = PushPayload::decode(message.payload);
    if (!push)
        return;
    if (push->serventGuid == m_context.serventGuid) {
        answerPush(*push, from->socket()->localAddress().toIPv4Address());
        return;
    }
    Connection* route = m_pushRoutes.route(push->serventGuid);
    if (!m_context.settings.ultrapeer || !route || route == from || message.header.ttl <= 1)
        return;
    Message forward = message;
    forward.header.ttl = uint8_t(message.header.ttl - 1);
    forward.header.hops = uint8_t(message.header.hops + 1);
    route->send(forward);
}

void PushService::answerPush(const PushPayload& push, uint32_t ownAddress)
{
    // Index 0 comes from a pusher that knows the file only by its SHA-1 (a magnet, an alternate
    // location): it asks by URN on the connection, so any node that shares files answers.
    const SharedIndex& shares = m_context.shares;
    const SharedIndex::File* file = push.index == 0 ? nullptr : shares.byIndex(push.index);
    if ((push.index != 0 && !file) || shares.files().empty())
        return;
    if (!MayConnectOnPeersWord(HostAddress{push.ip, push.port}, ownAddress))
        return;
    const auto counted = m_pushLimits.take(push.ip, now());
    if (!counted)
        return;
    const HostAddress requester{push.ip, push.port};
    // A requester that says its port takes TLS is answered over TLS, as long as it does.
    if (push.tls)
        m_context.cache.heardTls(requester);
    auto* dial = new HostDial(m_context, requester, kConnectTimeoutMs, this);
    connect(dial, &HostDial::failed, this, [this, counted = *counted] { m_pushLimits.failed(counted); });
    connect(dial, &HostDial::ready, this,
            [this, counted = *counted,
             line = GivLine{push.index, m_context.serventGuid, file ? file->name : QString()}.encode()](
                QTcpSocket* socket) {
                m_pushLimits.connected(counted);
                socket->write(line);
                UploadSession* upload = m_context.use<Uploads>().serveUploads(socket);
                connect(upload, &UploadSession::served, this,
                        [this, counted] { m_pushLimits.served(counted, now()); });
                connect(upload, &UploadSession::finished, this,
                        [this, counted] { m_pushLimits.closed(counted); });
            });
}

} // namespace gnutella
