// SPDX-License-Identifier: GPL-3.0-or-later
// bench_largenetwork: a simulated network toward the real one's scale, in one process on
// 127.0.0.1: 30 ultrapeers, each joined to a few others, with 10 leaves each. One leaf shares
// a rare file; most leaves share a popular one. A leaf of the first ultrapeer searches for
// each, once with its ultrapeers passing leaves' queries to every ultrapeer at once
// (broadcast) and once with dynamic querying, and the bench reports for each: query messages
// sent, ultrapeers reached, hits returned, time to the first and to the 50th hit.

#include "gnutella/net/networkengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr int kUltrapeers = 30;
constexpr int kLeavesEach = 10;
constexpr int kLinksEach = 5; // ultrapeers each one dials: about ten links an ultrapeer
constexpr int kHopWaitMs = 300;

void waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Node {
    gnutella::HostCache cache;
    std::unique_ptr<gnutella::NetworkEngine> engine = std::make_unique<gnutella::NetworkEngine>(cache);
};

gnutella::HostAddress local(quint16 port)
{
    return {(127u << 24) | 1u, port};
}

struct Network {
    std::vector<std::unique_ptr<Node>> ultrapeers;
    std::vector<std::unique_ptr<Node>> leaves;

    Network(const QTemporaryDir& root, bool dynamic)
    {
        QRandomGenerator random(7); // the same topology for both runs
        for (int u = 0; u < kUltrapeers; ++u) {
            auto node = std::make_unique<Node>();
            node->engine->settings.ultrapeer = true;
            node->engine->settings.dynamicQuerying = dynamic;
            node->engine->settings.dynamicQuery.hopWaitMs = kHopWaitMs;
            node->engine->settings.dynamicQuery.statusWaitMs = 100;
            node->engine->listen(QHostAddress::LocalHost, 0);
            QList<int> peers;
            while (peers.size() < std::min(u, kLinksEach))
                if (const int other = int(random.bounded(u)); !peers.contains(other))
                    peers << other;
            for (const int other : peers)
                node->engine->connectTo(local(ultrapeers[other]->engine->listenPort()));
            ultrapeers.push_back(std::move(node));
        }
        for (int u = 0; u < kUltrapeers; ++u)
            for (int l = 0; l < kLeavesEach; ++l) {
                const int number = u * kLeavesEach + l;
                const QString folder = root.filePath(QStringLiteral("leaf%1").arg(number));
                auto node = std::make_unique<Node>();
                node->engine->settings.sharedFolder = folder;
                node->engine->rescanShares();
                node->engine->connectTo(local(ultrapeers[u]->engine->listenPort()));
                leaves.push_back(std::move(node));
            }
    }
    int connected() const
    {
        int count = 0;
        for (const auto& node : ultrapeers)
            count += node->engine->nodeCount();
        return count;
    }
    quint64 sent() const
    {
        quint64 sum = 0;
        for (const auto& node : ultrapeers)
            sum += node->engine->queriesSent();
        return sum;
    }
    quint64 received() const
    {
        quint64 sum = 0;
        for (const auto& node : ultrapeers)
            sum += node->engine->queriesReceived();
        return sum;
    }
};

// Leaf 0 searches; the rare file is on the last leaf, the popular one on every other leaf.
void makeShares(const QTemporaryDir& root)
{
    for (int number = 0; number < kUltrapeers * kLeavesEach; ++number) {
        const QString folder = root.filePath(QStringLiteral("leaf%1").arg(number));
        QDir().mkpath(folder);
        const auto put = [&](const QString& name) {
            QFile file(folder + QLatin1Char('/') + name);
            if (file.open(QIODevice::WriteOnly))
                file.write(name.toUtf8() + QByteArray::number(number));
        };
        if (number > 0)
            put(QStringLiteral("Popular Band - Hit Song.mp3"));
        if (number == kUltrapeers * kLeavesEach - 1)
            put(QStringLiteral("Obscure Artist - Rare Gem.mp3"));
        put(QStringLiteral("Leaf %1 - Own Track.mp3").arg(number));
    }
}

void search(Network& network, const char* mode, const QString& text)
{
    gnutella::NetworkEngine& leaf = *network.leaves.front()->engine;
    int hits = 0;
    qint64 firstMs = -1;
    qint64 fiftiethMs = -1;
    QElapsedTimer clock;
    const auto connection = QObject::connect(&leaf, &gnutella::NetworkEngine::hitReceived,
                                             [&](const QByteArray&, const gnutella::QueryHitPayload& hit) {
                                                 for (size_t i = 0; i < hit.results.size(); ++i) {
                                                     ++hits;
                                                     if (hits == 1)
                                                         firstMs = clock.elapsed();
                                                     if (hits == 50)
                                                         fiftiethMs = clock.elapsed();
                                                 }
                                             });
    const quint64 sentBefore = network.sent();
    const quint64 receivedBefore = network.received();
    clock.start();
    leaf.query(text);
    // Until nothing has moved for a while: every step of a dynamic query has had its turn.
    quint64 lastSent = 0;
    int lastHits = -1;
    QElapsedTimer quiet;
    quiet.start();
    while (clock.elapsed() < 120000 && quiet.elapsed() < 4 * kHopWaitMs * 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (network.sent() != lastSent || hits != lastHits) {
            lastSent = network.sent();
            lastHits = hits;
            quiet.restart();
        }
    }
    QObject::disconnect(connection);
    // The leaf's own message to its ultrapeer counts too.
    const quint64 sent = network.sent() - sentBefore + 1;
    const quint64 reached = network.received() - receivedBefore;
    std::printf("%-9s %-12s messages %5llu  ultrapeers reached %2llu of %d  hits %4d  first %6s  50th %6s\n",
                mode, qPrintable(QStringLiteral("\"%1\"").arg(text)), static_cast<unsigned long long>(sent),
                static_cast<unsigned long long>(reached), kUltrapeers, hits,
                firstMs < 0 ? "-" : qPrintable(QStringLiteral("%1 ms").arg(firstMs)),
                fiftiethMs < 0 ? "-" : qPrintable(QStringLiteral("%1 ms").arg(fiftiethMs)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir root;
    makeShares(root);
    std::printf("%d ultrapeers (each dialling %d others), %d leaves each; a dynamic query waits %d ms "
                "a hop\n",
                kUltrapeers, kLinksEach, kLeavesEach, kHopWaitMs);
    for (const bool dynamic : {false, true}) {
        Network network(root, dynamic);
        const int expected = 2 * (kLinksEach * (kUltrapeers - kLinksEach) + kLinksEach * (kLinksEach - 1) / 2) +
                             kUltrapeers * kLeavesEach;
        waitUntil([&] { return network.connected() >= expected; }, 30000);
        // Let the leaves' routing tables arrive.
        waitUntil([] { return false; }, 1000);
        const char* mode = dynamic ? "dynamic" : "broadcast";
        search(network, mode, QStringLiteral("rare gem"));
        search(network, mode, QStringLiteral("hit song"));
    }
    return 0;
}
