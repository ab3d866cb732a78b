// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/addresswindow.h"
#include "gnutella/net/dialling.h"
#include "gnutella/net/incomingconnections.h"
#include "gnutella/net/peerfeature.h"
#include "gnutella/net/timewindow.h"
#include "gnutella/net/tlsupgrade.h"

#include <QSet>
#include <QSslConfiguration>
#include <optional>

namespace gnutella {

class NetworkContext;

// Gnutella over TLS on the same port: a connection that opens with a TLS hello gets a TLS
// handshake, and what it says inside is recognised as on a plain connection. Hosts that took TLS
// before, or say they take it (the TLS handshake header, the TLS extension of their pongs), are
// dialled over TLS; when the TLS handshake fails there, the host is marked plain and dialled
// again in plain. An HTTP request that proposes to go on in TLS is answered so (TlsUpgrade). No
// certificate is checked, ours is self-signed (TlsIdentity). A hello or an upgrade is answered a
// few times a minute for one address and for all, since each costs a key exchange; past that a
// hello's connection is closed and an upgrade's goes on in plain.
class TlsLinks final : public PeerFeature, public Dialling, public TlsUpgrade {
    Q_OBJECT
public:
    TlsLinks(NetworkContext& context, QObject* parent);
    ~TlsLinks() override;

    // Mine for a TLS record's first bytes: a handshake (22) of version 3.x, x at most 4.
    static IncomingConnections::Verdict hello(const QByteArray& firstBytes);
    // Whether our listening port takes TLS.
    bool acceptsTls() const override { return m_accepting; }
    // A socket connecting to host: over TLS when the host is known to take it.
    QTcpSocket* dial(const HostAddress& host) override;
    bool upgrade(QTcpSocket& socket, const QByteArray& agreement) override;

    void attach(IncomingConnections& incoming) override;
    void addHeaders(Connection::Settings& ours) const override;
    void readHeaders(Peer& peer, const HandshakeBlock& theirs) override;
    void closed(Peer& peer) override;
    bool message(Peer& peer, const Message& message) override;

private:
    IncomingConnections::Recogniser hellos();
    // Listening began: TLS is taken on the port from now on, while it is on and can be spoken.
    void listeningOn();
    // What a connection to the listening port becomes: while TLS is taken, a TLS socket in
    // plain mode, which reads and peeks as a plain one until told to start a server handshake,
    // and then finds the hello it peeked still unread.
    QTcpSocket* acceptedSocket() const;
    // TLS is on and can be spoken; false (and TLS not spoken) when the library is missing.
    bool usable();
    void startServerHandshake(QTcpSocket* socket);
    // The connection, still plain, may turn to TLS now: a TLS socket, TLS spoken, within the limits.
    QSslSocket* mayTurnTls(QTcpSocket* socket);
    // Whether a hello from this address is answered now, and counts it.
    bool answers(uint32_t ip);

    NetworkContext& m_context;
    std::optional<QSslConfiguration> m_configuration; // made when first needed
    bool m_accepting = false;
    // Our TLS dials whose TCP connection stands and whose TLS handshake has not finished.
    QSet<const QObject*> m_handshaking;
    AddressWindow m_answeredFrom; // hellos answered for each address lately
    TimeWindow m_answered;        // and for all
};

} // namespace gnutella
