// SPDX-License-Identifier: GPL-3.0-or-later
#include "capturedhello.h"
#include "gnutella/net/networkengine.h"
#include "hostilepeers.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Strangers that attack the listening port itself: hellos replayed for the key exchange each
// buys, connections opened as fast as a host can, and handshakes left unfinished to keep
// others out. A well-behaved peer is still served throughout.

namespace {

using namespace gnutella;

QString Loopback(int last)
{
    return QStringLiteral("127.0.0.%1").arg(last);
}

// Sends hello from an address on a connection of its own and says whether the node answered
// (its TLS handshake under way) rather than closing it.
bool HelloAnswered(quint16 port, const QString& from, const QByteArray& hello)
{
    QTcpSocket socket;
    socket.bind(QHostAddress(from), 0);
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(hello);
    waitUntil(
        [&] { return socket.bytesAvailable() > 0 || socket.state() == QAbstractSocket::UnconnectedState; });
    const bool answered = socket.bytesAvailable() > 0;
    socket.abort();
    return answered;
}

TEST(HostileConnections, AReplayedTlsHelloIsAnsweredAFewTimesAMinute)
{
    const QByteArray hello = CapturedHello();
    ASSERT_GE(hello.size(), 6);
    struct Case {
        const char* what;
        int addresses;
        int each;                    // hellos from each address
        int NetworkSettings::*limit; // the answers that one address, or all, get in a minute
    };
    for (const Case& c : {Case{"one address", 1, 50, &NetworkSettings::tlsHandshakesPerAddressPerMinute},
                          Case{"many addresses", 30, 10, &NetworkSettings::tlsHandshakesPerMinute}}) {
        Victim victim;
        victim.engine.settings.limitLoopbackAddresses = true;
        const quint16 port = victim.engine.listenPort();
        Attacker good(port, "127.0.0.2");
        ASSERT_TRUE(good.connection->isEstablished()) << c.what;
        int answered = 0;
        for (int i = 0; i < c.each; ++i)
            for (int a = 0; a < c.addresses; ++a)
                answered += HelloAnswered(port, Loopback(10 + a), hello);
        EXPECT_GE(answered, 1) << c.what << ": a hello is still answered";
        EXPECT_LE(answered, victim.engine.settings.*c.limit) << c.what << ": of " << c.addresses * c.each;
        EXPECT_TRUE(good.finds()) << c.what;
    }
}

// Connections from one address opened and reset at once, as fast as a thread of ours can, up
// to a count or a minute, while the test's own thread runs the node.
class ConnectionFlood final {
public:
    ConnectionFlood(quint16 port, const char* from, int count)
        : m_thread([this, port, from, count] { run(port, from, count); })
    {
    }
    ~ConnectionFlood() { m_thread.join(); }
    bool done() const { return m_done; }
    int opened() const { return m_opened; }

private:
    void run(quint16 port, const char* from, int count)
    {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A reset rather than a close: no port of ours is left waiting out its time. A port the
        // node closed first waits out its time on the node's side, and a connection that comes
        // from it again is not answered: it is given up soon.
        const linger reset{1, 0};
        const timeval patience{0, 50 * 1000};
        const QDeadlineTimer deadline(60 * 1000);
        for (int i = 0; i < count && !deadline.hasExpired(); ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
            if (::bind(s, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
                ::connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
                ++m_opened;
            ::close(s);
        }
        m_done = true;
    }

    std::atomic<bool> m_done = false;
    std::atomic<int> m_opened = 0;
    std::thread m_thread;
};

// Counts the objects given a parent on the test's thread while it lives: what the node makes
// of the connections it takes.
class ObjectsMade final : public QObject {
public:
    ObjectsMade() { QCoreApplication::instance()->installEventFilter(this); }
    ~ObjectsMade() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_count += event->type() == QEvent::ChildAdded;
        return false;
    }

private:
    int m_count = 0;
};

TEST(HostileConnections, AConnectionFloodFromOneAddressMakesNothingPastItsRate)
{
    constexpr int kFlood = 20000;
    Victim victim;
    victim.engine.settings.limitLoopbackAddresses = true;
    Attacker good(victim.engine.listenPort(), "127.0.0.2");
    ASSERT_TRUE(good.finds());
    const auto held = [&] { return victim.engine.findChildren<QObject*>().size(); };
    const qsizetype before = held();
    int made = 0;
    {
        ObjectsMade objects;
        ConnectionFlood flood(victim.engine.listenPort(), "127.0.0.9", kFlood);
        waitUntil([&] { return flood.done(); }, 90 * 1000);
        made = objects.count();
        ASSERT_TRUE(flood.done());
        EXPECT_GT(flood.opened(), kFlood / 2) << "the flood got through to the node";
    }
    // Each connection taken makes its socket and a few parts of it; those turned away, none.
    EXPECT_LE(made, 20 * victim.engine.settings.connectionsPerAddressPerMinute)
        << "objects made for " << kFlood << " connections";
    // And what was made goes once the flood is over.
    waitUntil([&] { return held() <= before; });
    EXPECT_LE(held(), before);
    EXPECT_FALSE(good.dropped);
    EXPECT_TRUE(good.finds());
}

TEST(HostileConnections, StalledHandshakesFromManyAddressesGiveWayToNewcomers)
{
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << Loopback(10 + i);
    struct Case {
        const char* what;
        QByteArray firstBytes;
    };
    for (const Case& c : {Case{"handshakes stalled before their last step",
                               "GNUTELLA CONNECT/0.6\r\nX-Ultrapeer: False\r\n\r\n"},
                          Case{"TLS handshakes stalled after the hello", CapturedHello()}}) {
        Victim victim;
        victim.engine.settings.limitLoopbackAddresses = true;
        StalledConnections attack(victim.engine.listenPort(), many, victim.engine.settings.pendingPerAddress,
                                  c.firstBytes);
        waitUntil([&] { return attack.underWay(); });
        ASSERT_TRUE(attack.underWay()) << c.what;
        // Newcomers from address after address each get in on their first try.
        int joined = 0;
        for (int i = 0; i < 5; ++i) {
            Attacker good(victim.engine.listenPort(), qPrintable(Loopback(2 + i)));
            joined += good.finds();
        }
        EXPECT_EQ(joined, 5) << c.what;
    }
}

} // namespace
