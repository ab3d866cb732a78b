// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"
#include "gnutella/transfer/httphead.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QHostAddress;

namespace gnutella {

// Asks the push proxies of a firewalled host, one after another, to push it to us with the
// HTTP push-proxy request; stops at the first that accepts (202). A proxy that cannot be
// reached, answers otherwise or takes too long is passed over.
class PushProxyClient final : public QObject {
    Q_OBJECT
public:
    // Where the pushed host is to connect: called once connected to a proxy, with that
    // connection (we listen at its local end when not listening yet); nothing when we cannot.
    using OwnNode = std::function<std::optional<HostAddress>(const QTcpSocket& link)>;

    PushProxyClient(QByteArray serventGuid, uint32_t index, std::vector<HostAddress> proxies, OwnNode ownNode,
                    QObject* parent = nullptr);
    ~PushProxyClient() override;

    void start();

    static constexpr int AttemptMilliseconds = 10000;

signals:
    // accepted: a proxy took the request.
    void finished(bool accepted);

private:
    void tryNext();
    void onConnected();
    void readAnswer();
    void giveUp();

    QByteArray m_serventGuid;
    uint32_t m_index;
    std::vector<HostAddress> m_proxies;
    size_t m_next = 0;
    OwnNode m_ownNode;
    std::unique_ptr<QTcpSocket> m_socket;
    HttpHeadReader m_reader;
    QTimer m_timeout;
    bool m_done = false;
};

} // namespace gnutella
