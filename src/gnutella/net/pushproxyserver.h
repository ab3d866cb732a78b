// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"
#include "gnutella/protocol/push.h"

#include <QElapsedTimer>
#include <QHash>

namespace gnutella {

class Connection;

// An ultrapeer's push-proxy service: it keeps the servent GUID of each leaf that asked it to
// be its push proxy, and answers a downloader's HTTP push-proxy request with the push to send
// to that leaf. Any stranger can make the request, so requests are counted per address and in
// all, over a window.
class PushProxyServer final {
public:
    struct Limits {
        int perAddress = 10; // requests in the window from one address
        int total = 300;     // requests in the window from everybody
        qint64 windowMilliseconds = 60 * 1000;
    };

    PushProxyServer() : m_limits(Limits{}) {}
    explicit PushProxyServer(Limits limits) : m_limits(limits) {}

    // A leaf asked us to be its proxy; a leaf has one GUID, the last it asked with.
    void adopt(const QByteArray& serventGuid, Connection* leaf);
    void forget(const Connection* leaf);
    int leafCount() const { return int(m_leaves.size()); }

    // The answer to one request: its status, and for 202 the leaf and the push to send it.
    struct Answer {
        int status = 400;
        Connection* leaf = nullptr;
        PushPayload push;
    };
    // 400 for a malformed request or one whose X-Node names a port below 1024, 503 when its address (or everybody) asks too often, 410
    // when no leaf of that GUID is connected, else 202. The push names the requester's own
    // address (requesterIp) with the port its X-Node gives: a request makes the leaf connect
    // to whoever sent it, nobody else.
    Answer answer(const HandshakeBlock& head, uint32_t requesterIp);

    // The response's whole head for a status of answer().
    static QByteArray response(int status, const QByteArray& server);

private:
    bool allowed(uint32_t requesterIp);

    Limits m_limits;
    QHash<QByteArray, Connection*> m_leaves; // by servent GUID
    QElapsedTimer m_window;
    int m_requests = 0;
    QHash<uint32_t, int> m_requestsBy;
};

} // namespace gnutella
