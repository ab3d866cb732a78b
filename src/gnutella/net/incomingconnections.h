// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/addresswindow.h"
#include "gnutella/net/listener.h"
#include "gnutella/net/listening.h"
#include "gnutella/net/peerfeature.h"

#include <QHash>
#include <QHostAddress>
#include <QTimer>
#include <functional>
#include <vector>

class QTcpSocket;

namespace gnutella {

class NetworkContext;

// The listening port and what comes in on it. One port serves the network, file transfers and
// more: the first bytes a connection sends tell which, and each kind is one recogniser, which
// the feature it is for registers, asked in the turn it names. Connections that have said nothing yet are
// bounded in number and time, in all and from each address (handshakes not yet finished count too); an
// address opening them too often is turned away before anything is made for it. At the cap a newcomer takes
// the place of the oldest one stalled, and accepting pauses while there is none or no descriptor to spare.
class IncomingConnections final : public PeerFeature, public Listening {
    Q_OBJECT
public:
    enum class Verdict { NotMine, NeedMore, Mine };
    // The head a recogniser asked for: its text up to the empty line, which is still unread,
    // and how many bytes it takes with that line.
    struct Head {
        QByteArray text;
        qsizetype bytes = 0;
    };
    struct Recogniser {
        // Recognisers are asked in ascending turns, those of one turn in the order added.
        int turn = 0;
        int leastBytes = 4; // fewer than this arrived: it cannot tell yet
        int mostBytes = 4;  // what it looks at
        std::function<Verdict(const QByteArray& firstBytes)> recognise;
        // 0: the socket is taken at once; else a head of at most this many bytes is awaited.
        qsizetype mostHeadBytes = 0;
        std::function<void(QTcpSocket* socket, const Head& head)> take;
    };

    IncomingConnections(NetworkContext& context, QObject* parent);
    ~IncomingConnections() override;

    // Asked after those of earlier turns; what none takes is closed.
    void add(Recogniser recogniser);
    // Makes the socket a connection to the listening port becomes (a plain one unless set).
    void setSocketMaker(std::function<QTcpSocket*()> make) { m_listener.setSocketMaker(std::move(make)); }
    // A connection whose first bytes are yet to come anew, as once its TLS handshake is under
    // way: awaited and recognised as a new one is, within the same bounds.
    void recogniseLater(QTcpSocket* socket) override;
    // Whether first bytes start an HTTP request, as uploads and push-proxy requests do.
    static bool isHttpRequest(const QByteArray& firstBytes);
    // Mine when firstBytes begin with text, NeedMore while they could still, else NotMine.
    static Verdict begins(const QByteArray& firstBytes, const QByteArray& text);

    bool listen(const QHostAddress& address, quint16 port) override;
    bool listening() const override { return m_listener.listening(); }
    quint16 listenPort() const override;
    QHostAddress listenAddress() const override;

signals:
    // Listening began.
    void listeningOn(const QHostAddress& address);
    // A host connected to the listening port from this address.
    void reachedFrom(const QHostAddress& address);

private:
    void acceptPending();
    void pauseAccepting();
    void resumeAccepting();
    int pendingConnections() const;
    int pendingFrom(uint32_t ip) const;
    // Whether a connection from this address is taken: not past what one address may hold.
    bool admits(const QHostAddress& from);
    // Of the connections pending a second or more, the one that came first: a socket yet to say
    // what it wants (or inside its TLS handshake), or a handshake.
    struct Stalled {
        QTcpSocket* socket = nullptr;
        Connection* handshake = nullptr;
    };
    Stalled oldestStalled() const;
    // Whether there is room for one more, or a stalled connection that can make it.
    bool roomForOne() const;
    // Closes a stalled connection, making room for a newcomer: only a peer that gets on with it
    // keeps its place.
    void drop(const Stalled& stalled);
    // Hands a new connection to the recogniser its first bytes are for.
    void classify(QTcpSocket* socket);
    // Waits for the empty line that ends the head the recogniser of this index asked for.
    void readHead(QTcpSocket* socket, size_t index);
    // Waits a while for more of what a new connection sends, calling next as it arrives.
    void awaitMore(QTcpSocket* socket, const std::function<void(QTcpSocket*)>& next);
    void stopAwaiting(QTcpSocket* socket);

    NetworkContext& m_context;
    Listener m_listener;
    AddressWindow m_arrivals; // connections taken from each address lately
    std::vector<Recogniser> m_recognisers;
    int m_peekBytes = 0;                   // what the recognisers look at, together
    QHash<QTcpSocket*, qint64> m_awaiting; // accepted, first bytes not yet read: since when
    QTimer m_acceptResume;                 // while accepting is paused
};

} // namespace gnutella
