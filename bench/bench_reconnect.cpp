// SPDX-License-Identifier: GPL-3.0-or-later
// bench_reconnect: the CPU an ultrapeer with 8 leaves spends, over 20 s, while one address
// reconnects as a leaf in a loop (every 20 ms once the handshake is over, taken or turned away)
// and sends a full-size route table each time it is taken, and another
// leaf searches it every 2 s. Run with --limit-loopback to hold 127.0.0.1 to the per-address
// limits a stranger on the Internet meets.
//
// With --ultrapeers, the ultrapeer has 30 leaves instead, all but the searching one holding a
// full-size route table, and ultrapeers from 100 addresses connect in turn in the loop (each
// taken one is sent the table of the ultrapeer and its leaves).

#include "gnutella/net/connection.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/protocol/query.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>
#include <sys/resource.h>

namespace {

using namespace gnutella;

constexpr qint64 kRunMs = 20000;

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The ultrapeer, on its own thread so that its CPU is told apart from the peers'.
class Ultrapeer final : public QThread {
public:
    explicit Ultrapeer(bool limitLoopback) : m_limitLoopback(limitLoopback) {}
    std::promise<quint16> port;
    double cpuSeconds = 0;

protected:
    void run() override
    {
        QTemporaryDir shares;
        QFile song(shares.filePath(QStringLiteral("Band - Song.mp3")));
        song.open(QIODevice::WriteOnly);
        song.write(QByteArray(64 * 1024, 's'));
        song.close();
        HostCache cache;
        NetworkEngine engine(cache);
        engine.settings.ultrapeer = true;
        engine.settings.limitLoopbackAddresses = m_limitLoopback;
        engine.settings.sharedFolder = shares.path();
        engine.rescanShares();
        engine.listen(QHostAddress::LocalHost, 0);
        const double start = threadCpuSeconds();
        port.set_value(engine.listenPort());
        exec();
        cpuSeconds = threadCpuSeconds() - start;
    }

private:
    bool m_limitLoopback;
};

QList<Message> fullTable(int first)
{
    QueryRouteTable largest(QueryRouteTable::MaxSize);
    for (int i = first; i < first + 5000; ++i)
        largest.addKeywords(QStringLiteral("word%1").arg(i));
    return largest.messages();
}

std::unique_ptr<Connection> peerFrom(const QString& address, quint16 port, bool ultrapeer = false)
{
    auto* socket = new QTcpSocket;
    socket->bind(QHostAddress(address), 0);
    socket->connectToHost(QHostAddress::LocalHost, port);
    Connection::Settings settings;
    settings.ultrapeer = ultrapeer;
    auto leaf = std::make_unique<Connection>(socket, Connection::Role::Initiator, settings);
    bool closed = false;
    QObject::connect(leaf.get(), &Connection::closed, [&closed] { closed = true; });
    waitUntil([&] { return leaf->isEstablished() || closed; }, 5000);
    QObject::disconnect(leaf.get(), &Connection::closed, nullptr, nullptr);
    return leaf;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool limitLoopback = app.arguments().contains(QStringLiteral("--limit-loopback"));
    const bool ultrapeers = app.arguments().contains(QStringLiteral("--ultrapeers"));
    Ultrapeer ultrapeer(limitLoopback);
    auto portReady = ultrapeer.port.get_future();
    ultrapeer.start();
    const quint16 port = portReady.get();

    std::vector<std::unique_ptr<Connection>> leaves;
    for (int i = 0; i < (ultrapeers ? 29 : 8); ++i) {
        leaves.push_back(peerFrom(QStringLiteral("127.0.0.%1").arg(10 + i), port));
        if (ultrapeers)
            for (const Message& m : fullTable(i * 5000))
                leaves.back()->send(m);
    }
    auto prober = peerFrom(QStringLiteral("127.0.0.2"), port);
    int hits = 0;
    int probes = 0;
    QObject::connect(prober.get(), &Connection::messageReceived, [&hits](const Message& m) {
        hits += m.header.type == QueryHit;
    });

    const QList<Message> table = fullTable(0);
    // The leaves' tables are in before the loop begins.
    waitUntil([] { return false; }, ultrapeers ? 3000 : 0);

    int cycles = 0;
    int admitted = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 nextProbe = 0;
    while (clock.elapsed() < kRunMs) {
        if (clock.elapsed() >= nextProbe) {
            QueryPayload query;
            query.text = QStringLiteral("band song");
            prober->send(Message{{NewGuid(), Query, 1, 0, 0}, query.encode()});
            ++probes;
            nextProbe += 2000;
        }
        auto again = ultrapeers ? peerFrom(QStringLiteral("127.0.1.%1").arg(1 + cycles % 100), port, true)
                                : peerFrom(QStringLiteral("127.0.0.1"), port);
        ++cycles;
        if (again->isEstablished()) {
            ++admitted;
            if (!ultrapeers)
                for (const Message& m : table)
                    again->send(m);
        }
        // The same pace whether taken or turned away.
        waitUntil([] { return false; }, 20);
    }
    waitUntil([] { return false; }, 500);
    ultrapeer.quit();
    ultrapeer.wait();
    std::printf("loopback limited: %s\n%s cycles: %d in %lld ms, admitted %d\n"
                "probe searches answered: %d of %d\nultrapeer CPU: %.2f s (%.0f %% of a core), %.1f ms a "
                "peer taken\n",
                limitLoopback ? "yes" : "no", ultrapeers ? "ultrapeer" : "leaf", cycles, kRunMs, admitted,
                hits, probes, ultrapeer.cpuSeconds, 100.0 * ultrapeer.cpuSeconds / (kRunMs / 1000.0),
                1000.0 * ultrapeer.cpuSeconds / std::max(admitted, 1));
    return 0;
}
