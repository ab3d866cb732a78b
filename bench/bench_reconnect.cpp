// bench_reconnect: the CPU an ultrapeer with 8 leaves spends, over 20 s, while one address
// reconnects as a leaf in a loop (every 20 ms once the handshake is over, taken or turned away)
// and sends a full-size route table each time it is taken, and another
// leaf searches it every 2 s. Run with --limit-loopback to hold 127.0.0.1 to the per-address
// limits a stranger on the Internet meets.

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

std::unique_ptr<Connection> leafFrom(const QString& address, quint16 port)
{
    auto* socket = new QTcpSocket;
    socket->bind(QHostAddress(address), 0);
    socket->connectToHost(QHostAddress::LocalHost, port);
    auto leaf = std::make_unique<Connection>(socket, Connection::Role::Initiator, Connection::Settings{});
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
    Ultrapeer ultrapeer(limitLoopback);
    auto portReady = ultrapeer.port.get_future();
    ultrapeer.start();
    const quint16 port = portReady.get();

    std::vector<std::unique_ptr<Connection>> leaves;
    for (int i = 0; i < 8; ++i)
        leaves.push_back(leafFrom(QStringLiteral("127.0.0.%1").arg(10 + i), port));
    auto prober = leafFrom(QStringLiteral("127.0.0.2"), port);
    int hits = 0;
    int probes = 0;
    QObject::connect(prober.get(), &Connection::messageReceived, [&hits](const Message& m) {
        hits += m.header.type == QueryHit;
    });

    QueryRouteTable largest(QueryRouteTable::MaxSize);
    for (int i = 0; i < 5000; ++i)
        largest.addKeywords(QStringLiteral("word%1").arg(i));
    const QList<Message> table = largest.messages();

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
        auto again = leafFrom(QStringLiteral("127.0.0.1"), port);
        ++cycles;
        if (again->isEstablished()) {
            ++admitted;
            for (const Message& m : table)
                again->send(m);
        }
        // The same pace whether taken or turned away.
        waitUntil([] { return false; }, 20);
    }
    waitUntil([] { return false; }, 500);
    ultrapeer.quit();
    ultrapeer.wait();
    std::printf("loopback limited: %s\nreconnect cycles: %d in %lld ms, admitted %d\n"
                "probe searches answered: %d of %d\nultrapeer CPU: %.2f s (%.0f %% of a core)\n",
                limitLoopback ? "yes" : "no", cycles, kRunMs, admitted, hits, probes, ultrapeer.cpuSeconds,
                100.0 * ultrapeer.cpuSeconds / (kRunMs / 1000.0));
    return 0;
}
