// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkload.h"

#include "gnutella/net/networkengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <linux/tcp.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace networkload {

namespace {

constexpr uint32_t kLoopback = (127u << 24) | 1u;
// Also part of the time runRound allows each searcher to answer.
constexpr int kSettleMs = 2000; // after the last query, for its hits

// Each object goes out as one compact line and is flushed at once, so the parent, which reads
// whole lines, sees it without waiting for a buffer to fill.
void printJson(const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Runs events in slices of at most 5 ms. The result is done() checked once more, so a condition
// met on the last pass still counts. A predicate that is always false turns this into a plain
// wait.
bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Query i of the round: a matching one names one leaf file (numbered in the order the matching
// queries come), the others words no leaf shares.
bool matches(int i, const Load& load)
{
    // The first matchingPercent indices of every hundred match. With 40, indices 0–39 match and
    // 40–99 do not.
    return i % 100 < load.matchingPercent;
}

QString queryText(int i, const Load& load)
{
    // The index is put in the text so that every non-matching query stays distinct.
    if (!matches(i, load))
        return QStringLiteral("nothing here %1").arg(i, 5, 10, QLatin1Char('0'));
    // Matching queries are numbered without gaps. With 40 percent, i = 105 gives 1 * 40 + 5 = 45,
    // and indices 100–139 map to files 40–79.
    const int file = i / 100 * load.matchingPercent + i % 100;
    return QStringLiteral("artist%1 song%1").arg(file, 5, 10, QLatin1Char('0'));
}

// The number of distinct files the leaf shares must hold between them.
int matchingQueries(const Load& load)
{
    int count = 0;
    for (int i = 0; i < load.queries; ++i)
        count += matches(i, load) ? 1 : 0;
    return count;
}

// Data segments this process's TCP sockets have sent.
quint64 dataSegmentsSent()
{
    quint64 segments = 0;
    // Every open descriptor is tried. getsockopt fails on those that are not TCP sockets, and they
    // add nothing.
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (getsockopt(name.toInt(), IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
            segments += info.tcpi_data_segs_out;
    }
    return segments;
}

// Runs fn for each line arriving on standard input.
QSocketNotifier* onInputLine(QObject* parent, std::function<void(const QByteArray&)> fn)
{
    // When standard input ends or fails, the notifier is disabled and the event loop quits, so a
    // node ends once its parent closes the pipe. Each non-empty piece of a read is passed to fn.
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [notifier, fn] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            notifier->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (const QByteArray& line : QByteArray(buffer, got).split('\n'))
            if (!line.isEmpty())
                fn(line);
    });
    return notifier;
}

QString argumentOf(const QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    // Empty when the flag is absent or is the last argument.
    return at >= 0 ? arguments.value(at + 1) : QString();
}

// Listens on a free loopback port and prints it. After that, each input line is answered with the
// query counters and the segment count, and runRound takes the difference of two such answers.
int runUltrapeer(gnutella::NetworkEngine& engine)
{
    engine.settings.ultrapeer = true;
    if (!engine.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 1;
    printJson({{"port", engine.listenPort()}});
    onInputLine(&engine, [&engine](const QByteArray&) {
        printJson({{"received", qint64(engine.queriesReceived())},
                   {"sent", qint64(engine.queriesSent())},
                   {"segments", qint64(dataSegmentsSent())}});
    });
    return QCoreApplication::exec();
}

// Prints ready only once connected to exactly one node within 10 s; otherwise it exits with 1.
int runLeaf(gnutella::NetworkEngine& engine, const QString& share, quint16 port)
{
    engine.settings.sharedFolder = share;
    engine.rescanShares();
    engine.connectTo({kLoopback, port});
    if (!waitUntil([&] { return engine.nodeCount() == 1; }, 10000))
        return 1;
    printJson({{"ready", true}});
    onInputLine(&engine, [](const QByteArray&) {});
    return QCoreApplication::exec();
}

// first and step split the query indices between searchers. With step 2, the searcher with first 0
// sends the even indices and the one with first 1 sends the odd ones.
int runSearcher(gnutella::NetworkEngine& engine, quint16 port, int first, int step, const Load& load)
{
    engine.settings.ultrapeer = true;
    engine.connectTo({kLoopback, port});
    if (!waitUntil([&] { return engine.nodeCount() == 1; }, 10000))
        return 1;
    QElapsedTimer clock;
    // An entry is removed at its query's first hit, so each query gives at most one latency; later
    // hits only add to the count.
    QHash<QByteArray, qint64> sentAt; // by query GUID, until its first hit
    QJsonArray latencies;
    qint64 hits = 0;
    QObject::connect(&engine, &gnutella::NetworkEngine::hitReceived, &engine, [&](const QByteArray& guid) {
        ++hits;
        if (const auto at = sentAt.find(guid); at != sentAt.end()) {
            latencies.append(double(clock.nsecsElapsed() - *at) / 1e6);
            sentAt.erase(at);
        }
    });
    // Paced by the clock, so the queries leave one at a time as they would from many searchers.
    int next = first;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(1);
    // Each searcher's share per millisecond. At 500 per second with step 2 this is 0.25, so at 10
    // ms due is first + 2 * 2, and indices first, first + 2 and first + 4 have been sent.
    const double perMs = load.queriesPerSecond / 1000.0 / step;
    QObject::connect(&pace, &QTimer::timeout, &engine, [&] {
        const int due = first + step * int(clock.elapsed() * perMs);
        // The loop catches up on every index that came due, which covers a timer tick that arrives
        // late.
        for (; next <= due && next < load.queries; next += step)
            sentAt.insert(engine.query(queryText(next, load)), clock.nsecsElapsed());
        // Once the last query is out, pacing stops and the report waits kSettleMs, so hits still
        // in flight are counted.
        if (next >= load.queries) {
            pace.stop();
            QTimer::singleShot(kSettleMs, &engine, [&] {
                printJson({{"hits", hits}, {"latencies", latencies}});
            });
        }
    });
    // Ready goes out before the clock starts. Sending and timing begin only when an input line
    // arrives.
    printJson({{"ready", true}});
    onInputLine(&engine, [&](const QByteArray&) {
        clock.start();
        pace.start();
    });
    return QCoreApplication::exec();
}

// A node process of its own. The destructor asks it to terminate, waits 3 s, kills it if it is
// still running, and then waits up to 1 s more.
class Node final {
public:
    Node(const QString& program, const QStringList& arguments) { m_process.start(program, arguments); }
    ~Node()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    // The next line it prints, as JSON (empty when none came in time).
    QJsonObject answer(int milliseconds)
    {
        // This also returns when the process has ended. The empty line read then parses to an
        // empty object, whose lookups give 0 or false.
        waitUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                  milliseconds);
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }
    QJsonObject ask(const QByteArray& line, int milliseconds)
    {
        m_process.write(line + '\n');
        return answer(milliseconds);
    }
    void tell(const QByteArray& line) { m_process.write(line + '\n'); }
    double cpuMs() const { return processCpuMs(m_process.processId()); }
    double residentMb() const
    {
        // VmRSS is given in kB, so dividing by 1024 gives MB.
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        return 0;
    }

private:
    QProcess m_process;
};

QStringList loadArguments(const Load& load)
{
    // The leaf count is not passed, because the searcher role never reads it.
    return {"--queries",  QString::number(load.queries),
            "--rate",     QString::number(load.queriesPerSecond),
            "--matching", QString::number(load.matchingPercent)};
}

// Leaf l shares the files that matching queries name, every leaves-th of them.
QString makeLeafShare(const QString& root, int leaf, const Load& load)
{
    const QString folder = QStringLiteral("%1/leaf%2").arg(root).arg(leaf);
    // An existing folder is returned untouched, without checking which load built it.
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    // Leaf l gets files l, l + leaves, l + 2 * leaves, and so on. With 3 leaves, leaf 1 holds 1,
    // 4, 7…, so each matching query's file lies on exactly one leaf.
    for (int file = leaf; file < matchingQueries(load); file += load.leaves) {
        QFile out(QStringLiteral("%1/Artist%2 - Song%2.mp3").arg(folder).arg(file, 5, 10, QLatin1Char('0')));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(512, char('a' + file % 26)) + QByteArray::number(file));
    }
    return folder;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // For an even count this takes the upper middle value: with 4 values it returns the third
    // smallest.
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // After the command: state is field 1; utime and stime are fields 12 and 13.
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
    // Clock ticks are turned into milliseconds. For example, 250 ticks at 100 ticks per second
    // give 2500 ms.
    return (fields.value(12).toDouble() + fields.value(13).toDouble()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}

bool runRound(const QString& program, const QString& shares, const Load& load, RoundFigures& figures)
{
    // The ultrapeer starts first, since every other node needs its port.
    Node ultrapeer(program, {"--role", "ultrapeer"});
    // The port is 0 both when the ultrapeer printed nothing within 30 s and when it exited.
    const int port = ultrapeer.answer(30000).value("port").toInt();
    if (port == 0) {
        std::fprintf(stderr, "the ultrapeer did not start\n");
        return false;
    }
    std::vector<std::unique_ptr<Node>> leaves;
    for (int l = 0; l < load.leaves; ++l)
        leaves.push_back(
            std::make_unique<Node>(program, QStringList{"--role", "leaf", "--connect", QString::number(port),
                                                        "--share", makeLeafShare(shares, l, load)}));
    std::vector<std::unique_ptr<Node>> searchers;
    for (int s = 0; s < 2; ++s)
        searchers.push_back(std::make_unique<Node>(program, QStringList{"--role", "searcher", "--connect",
                                                                        QString::number(port), "--first",
                                                                        QString::number(s), "--step", "2"} +
                                                                loadArguments(load)));
    // Leaves are checked before searchers, one at a time, with up to 30 s for each.
    for (auto* group : {&leaves, &searchers})
        for (const auto& node : *group)
            if (!node->answer(30000).value("ready").toBool()) {
                std::fprintf(stderr, "a node did not connect\n");
                return false;
            }
    // The leaves' route tables reach the ultrapeer.
    waitUntil([] { return false; }, 1500);

    // Baseline counters, taken before any query is sent.
    const QJsonObject before = ultrapeer.ask("stats", 5000);
    const double ultrapeerCpu = ultrapeer.cpuMs();
    double leavesCpu = 0;
    for (const auto& leaf : leaves)
        leavesCpu -= leaf->cpuMs();
    for (const auto& searcher : searchers)
        searcher->tell("go");
    std::vector<double> latencies;
    // With the default load this is 10000 * 1000 / 500 + 2000 + 30000 = 52000 ms for each
    // searcher's answer.
    const int roundMs = load.queries * 1000 / load.queriesPerSecond + kSettleMs + 30000;
    for (const auto& searcher : searchers) {
        // Searchers are awaited in turn. One that prints nothing in time adds no hits and no
        // latencies.
        const QJsonObject result = searcher->answer(roundMs);
        // Hits are added to whatever figures already holds.
        figures.hits += result.value("hits").toInteger();
        for (const QJsonValue latency : result.value("latencies").toArray())
            latencies.push_back(latency.toDouble());
    }
    // Covers the time from just before the searchers were told to go until both had reported.
    figures.ultrapeerCpuMs = ultrapeer.cpuMs() - ultrapeerCpu;
    for (const auto& leaf : leaves)
        leavesCpu += leaf->cpuMs();
    figures.leavesCpuMs = leavesCpu;
    const QJsonObject after = ultrapeer.ask("stats", 5000);
    const qint64 received = after.value("received").toInteger() - before.value("received").toInteger();
    const qint64 sent = after.value("sent").toInteger() - before.value("sent").toInteger();
    const qint64 segments = after.value("segments").toInteger() - before.value("segments").toInteger();
    // Every hit came from a leaf and went on to a neighbour: received once, sent once.
    figures.messages = received + sent + 2 * figures.hits;
    // Counts only the queries that had a first hit timed.
    figures.answered = qint64(latencies.size());
    figures.medianHitLatencyMs = median(latencies);
    // Above 1 means several messages shared a TCP segment. The result is 0 when no segment was
    // counted.
    figures.messagesPerSegment = segments ? double(sent + figures.hits) / double(segments) : 0;
    figures.residentMb = ultrapeer.residentMb();
    // The round succeeds only if at least one hit came back.
    return figures.hits > 0;
}

int runRole(const QStringList& arguments)
{
    gnutella::HostCache cache;
    gnutella::NetworkEngine engine(cache);
    const QString role = argumentOf(arguments, "--role");
    // The port is 0 when --connect is missing.
    const auto port = quint16(argumentOf(arguments, "--connect").toUInt());
    if (role == "ultrapeer")
        return runUltrapeer(engine);
    if (role == "leaf")
        return runLeaf(engine, argumentOf(arguments, "--share"), port);
    Load load;
    load.queries = argumentOf(arguments, "--queries").toInt();
    load.queriesPerSecond = argumentOf(arguments, "--rate").toInt();
    load.matchingPercent = argumentOf(arguments, "--matching").toInt();
    if (role == "searcher" && load.queries > 0 && load.queriesPerSecond > 0)
        return runSearcher(engine, port, argumentOf(arguments, "--first").toInt(),
                           std::max(1, argumentOf(arguments, "--step").toInt()), load);
    // Any other role, or a searcher without a positive query count and rate, exits with 2.
    std::fprintf(stderr, "unknown role\n");
    return 2;
}

} // namespace networkload
