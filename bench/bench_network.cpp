// SPDX-License-Identifier: GPL-3.0-or-later
// bench_network: on a local network of three tavrin-peer ultrapeers sharing 5,000 files each,
// the time from Search#1 to the first OnResult and the results per second that arrive through
// the automation events; then the CPU one ultrapeer spends per 1,000 messages it routes; then
// the load of a busy ultrapeer (see networkload.h), in rounds, against the figure of the C
// servent most ultrapeers run and, with --baseline PROGRAM, against another build of this
// benchmark (another engine) in alternating rounds. --load-only runs the rounds alone,
// --rounds N sets their number (5).

#include "automation/enginecontract.h"
#include "engine/engineloader.h"
#include "engine/gnucdnaisearchevent.h"
#include "gnutella/net/networkengine.h"
#include "networkload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct PeerProcess {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    quint16 port = 0;

    PeerProcess(const QString& program, const QString& share, const QStringList& connectTo)
    {
        QStringList arguments{"--ultrapeer", "--listen", "127.0.0.1:0", "--share", share};
        for (const QString& peer : connectTo)
            arguments << "--connect" << peer;
        process->start(program, arguments);
        process->waitForReadyRead(30000);
        port = quint16(QJsonDocument::fromJson(process->readLine()).object().value("port").toInt());
    }
    ~PeerProcess()
    {
        process->terminate();
        process->waitForFinished(3000);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // User plus system CPU seconds so far.
    double cpuSeconds() const { return networkload::processCpuMs(process->processId()) / 1000.0; }
};

QString makeShare(const QTemporaryDir& root, int node, int files)
{
    const QString folder = root.filePath(QStringLiteral("node%1").arg(node));
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        QFile file(QStringLiteral("%1/Band %2 - Track %3.mp3").arg(folder).arg(node).arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(512, char('a' + (i + node) % 26)) + QByteArray::number(i * 7 + node));
    }
    return folder;
}

// Under this load the C servent most ultrapeers run spent this much CPU per 1,000 messages
// received and sent (median of 5 rounds, measured side by side on another machine).
constexpr double kPeerMsPerThousand = 30.9;

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Medians {
    std::vector<double> msPerThousand, leavesMs, latencyMs, perSegment, residentMb;
    void add(const networkload::RoundFigures& f)
    {
        msPerThousand.push_back(f.ultrapeerMsPerThousand());
        leavesMs.push_back(f.leavesCpuMs);
        latencyMs.push_back(f.medianHitLatencyMs);
        perSegment.push_back(f.messagesPerSegment);
        residentMb.push_back(f.residentMb);
    }
    void print(const char* name) const
    {
        std::printf(
            "%-9s median: ultrapeer %.1f ms CPU per 1,000 messages (%.2f times the C servent's %.1f); "
            "leaves %.0f ms CPU; hit latency %.1f ms; %.2f messages per segment; %.1f MB resident\n",
            name, medianOf(msPerThousand), medianOf(msPerThousand) / kPeerMsPerThousand, kPeerMsPerThousand,
            medianOf(leavesMs), medianOf(latencyMs), medianOf(perSegment), medianOf(residentMb));
    }
};

int runLoad(const QString& baseline, int rounds)
{
    QTemporaryDir shares;
    const networkload::Load load;
    std::printf("busy ultrapeer: %d distinct queries at %d/s from two neighbouring ultrapeers over deflated "
                "links, %d %% matching one file of %d leaves; goal to beat: the C servent most ultrapeers "
                "run, %.1f ms CPU per 1,000 messages received and sent\n",
                load.queries, load.queriesPerSecond, load.matchingPercent, load.leaves, kPeerMsPerThousand);
    Medians ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        for (const bool base : {true, false}) {
            if (base && baseline.isEmpty())
                continue;
            networkload::RoundFigures f;
            if (!networkload::runRound(base ? baseline : QCoreApplication::applicationFilePath(),
                                       shares.path(), load, f))
                return 1;
            (base ? theirs : ours).add(f);
            std::printf(
                "round %d %-8s: ultrapeer %.0f ms CPU for %lld messages (%.1f ms per 1,000); leaves "
                "%.0f ms; %lld hits, %lld queries answered, median hit latency %.1f ms; %.2f messages "
                "per segment; %.1f MB resident\n",
                round + 1, base ? "baseline" : "this", f.ultrapeerCpuMs, qlonglong(f.messages),
                f.ultrapeerMsPerThousand(), f.leavesCpuMs, qlonglong(f.hits), qlonglong(f.answered),
                f.medianHitLatencyMs, f.messagesPerSegment, f.residentMb);
            std::fflush(stdout);
        }
    }
    if (!baseline.isEmpty()) {
        theirs.print("baseline");
        std::printf("this/baseline CPU per 1,000 messages: %.2f\n",
                    medianOf(ours.msPerThousand) / std::max(medianOf(theirs.msPerThousand), 1e-9));
    }
    ours.print("this");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.contains(QStringLiteral("--role")))
        return networkload::runRole(arguments);
    const qsizetype baselineAt = arguments.indexOf(QStringLiteral("--baseline"));
    const QString baseline = baselineAt > 0 ? arguments.value(baselineAt + 1) : QString();
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt > 0 ? std::max(1, arguments.value(roundsAt + 1).toInt()) : 5;
    if (arguments.contains(QStringLiteral("--load-only")))
        return runLoad(baseline, rounds);
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QString program = bin + QStringLiteral("/tavrin-peer");
    QTemporaryDir root;
    const int filesPerNode = 5000;
    PeerProcess first(program, makeShare(root, 1, filesPerNode), {});
    PeerProcess second(program, makeShare(root, 2, filesPerNode), {first.address()});
    PeerProcess third(program, makeShare(root, 3, filesPerNode), {first.address()});
    if (!first.port || !second.port || !third.port) {
        std::fprintf(stderr, "the peers did not start\n");
        return 1;
    }

    // The client's side: the engine library through its automation contract.
    const auto core = LibraryEngineFactory(bin + QStringLiteral("/libtavrin-gnutella.so"))();
    const auto search = core->call(CoreMember::SearchObject).toObject();
    TGnucDNAISearchEvent sink(QStringLiteral("dnaSearchEvent"), nullptr);
    int results = 0;
    qint64 firstResultNs = -1;
    QElapsedTimer clock;
    sink.OnResult = [&](auto*, int32_t, int32_t) {
        if (results++ == 0)
            firstResultNs = clock.nsecsElapsed();
    };
    sink.OnPaused = [&](auto*, int32_t id) {
        search->call(SearchMember::Stop, {id});
        search->call(SearchMember::Continue, {id});
    };
    sink.ConnectSink(search);
    core->call(CoreMember::ConnectTo, {first.address()});
    waitUntil([&] { return core->call(CoreMember::NetworkObject).toObject()->call(NetworkMember::ConnectedNodes).toInt() == 1; }, 10000);
    clock.start();
    search->call(SearchMember::Start, {QStringLiteral("band track")});
    // Each node answers a query with its first 250 matches; the search asks again each time
    // it pauses, so results keep coming until nothing new arrives for a second.
    int seen = -1;
    qint64 lastChange = 0;
    while (clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (results != seen) {
            seen = results;
            lastChange = clock.elapsed();
        } else if (clock.elapsed() - lastChange > 1000) {
            break;
        }
    }
    const double seconds = lastChange / 1000.0;
    std::printf("first result after %.1f ms; %d results in %.2f s: %.0f results/s through the events\n",
                firstResultNs / 1e6, results, seconds, results / std::max(seconds, 1e-3));
    sink.DisconnectSink();

    // Routing: a neighbouring ultrapeer sends queries that match nothing; the first ultrapeer
    // passes each on to the two others. (A leaf's queries would go out dynamically, a few at
    // a time, which is not the cost measured here.)
    gnutella::HostCache cache;
    gnutella::NetworkEngine neighbour(cache);
    neighbour.settings.ultrapeer = true;
    neighbour.connectTo({(127u << 24) | 1u, first.port});
    waitUntil([&] { return neighbour.nodeCount() == 1; }, 10000);
    const int queries = 10000;
    const double before = first.cpuSeconds();
    for (int i = 0; i < queries; ++i) {
        neighbour.query(QStringLiteral("nothing matches %1").arg(i));
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    waitUntil([] { return false; }, 3000);
    const double used = first.cpuSeconds() - before;
    const int routed = queries * 3; // received once, sent on twice
    std::printf("ultrapeer CPU: %.3f s for %d queries received and passed on (%d messages): %.2f ms "
                "per 1,000 routed messages\n",
                used, queries, routed, used * 1000.0 / (routed / 1000.0));
    return runLoad(baseline, rounds);
}
