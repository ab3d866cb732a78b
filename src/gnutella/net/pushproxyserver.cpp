// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/pushproxyserver.h"

#include "gnutella/protocol/proxiedpush.h"

namespace gnutella {

namespace {
constexpr quint16 kLowestPushPort = 1024;
} // namespace

void PushProxyServer::adopt(const QByteArray& serventGuid, Connection* leaf)
{
    if (serventGuid.size() != 16)
        return;
    forget(leaf);
    m_leaves.insert(serventGuid, leaf);
}

void PushProxyServer::forget(const Connection* leaf)
{
    m_leaves.removeIf([leaf](const auto& entry) { return entry.value() == leaf; });
}

bool PushProxyServer::allowed(uint32_t requesterIp)
{
    if (!m_window.isValid() || m_window.hasExpired(m_limits.windowMilliseconds)) {
        m_window.start();
        m_requests = 0;
        m_requestsBy.clear();
    }
    int& byRequester = m_requestsBy[requesterIp];
    if (m_requests >= m_limits.total || byRequester >= m_limits.perAddress)
        return false;
    ++m_requests;
    ++byRequester;
    return true;
}

PushProxyServer::Answer PushProxyServer::answer(const HandshakeBlock& head, uint32_t requesterIp)
{
    Answer answer;
    // Malformed requests count too: nobody gets to try many.
    if (!allowed(requesterIp)) {
        answer.status = 503;
        return answer;
    }
    const auto request = ProxiedPush::parse(head);
    // A push names the requester's port for the leaf to connect to: never a system service's.
    if (!request || request->node.port < kLowestPushPort)
        return answer;
    answer.leaf = m_leaves.value(request->serventGuid);
    if (!answer.leaf) {
        answer.status = 410;
        return answer;
    }
    answer.status = 202;
    answer.push.serventGuid = request->serventGuid;
    answer.push.index = request->index;
    answer.push.ip = requesterIp;
    answer.push.port = request->node.port;
    return answer;
}

QByteArray PushProxyServer::response(int status, const QByteArray& server)
{
    const char* text = status == 202   ? "Accepted"
                       : status == 410 ? "Gone"
                       : status == 503 ? "Service Unavailable"
                                       : "Bad Request";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + text + "\r\nServer: " + server +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace gnutella
