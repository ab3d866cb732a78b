// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-peer: a headless Gnutella node on the engine library, driven through the same
// automation contract as the program. It shares a folder, listens, acts as ultrapeer or leaf,
// connects to given peers and, as a leaf, runs one search and prints each result as a JSON
// line; told to, it reads the shared folder again. Its options are listed in docs/development.md.

#include "automation/enginecontract.h"
#include "engine/engineloader.h"
#include "engine/gnucdnainetworkevent.h"
#include "engine/gnucdnaisearchevent.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

// Flushes after each line so that a program reading a pipe sees each event as soon as it happens
// rather than when the buffer fills.
void printJson(const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Returns once the shared files are hashed, so that every search finds them.
void waitForShares(Dispatch& prefs)
{
    // This polls every 20 ms and blocks the calling thread, so no Qt events are handled meanwhile;
    // it has no timeout and returns only once the scan flag is false.
    while (prefs.call(PrefsMember::ScanningShares).toBool())
        QThread::msleep(20);
}

// Returns 1 so that main can end with exit code 1 in a single statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "tavrin-peer: %s\n", qPrintable(message));
    return 1;
}

} // namespace

// The order of steps matters: engine identity, then preferences, then waiting for the shares, then
// peers and Connect, then the ready line, and only then the event loop.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("A headless Gnutella node."));
    options.addHelpOption();
    options.addOptions({
        {QStringLiteral("listen"), QStringLiteral("Listen on a.b.c.d:port (port 0: any)."),
         QStringLiteral("address")},
        {QStringLiteral("ultrapeer"), QStringLiteral("Act as an ultrapeer (default: leaf).")},
        {QStringLiteral("share"), QStringLiteral("Share the files of a folder."), QStringLiteral("folder")},
        {QStringLiteral("connect"), QStringLiteral("Connect to a peer a.b.c.d:port (repeatable)."),
         QStringLiteral("address")},
        {QStringLiteral("search"), QStringLiteral("Search, print the results as JSON lines, end."),
         QStringLiteral("text")},
        {QStringLiteral("wait"), QStringLiteral("Seconds to gather results (default 5)."),
         QStringLiteral("seconds"), QStringLiteral("5")},
        {QStringLiteral("slots-per-address"),
         QStringLiteral("Upload slots one address may hold (default 1)."), QStringLiteral("count")},
        {QStringLiteral("limit-loopback"),
         QStringLiteral(
             "Hold 127.0.0.0/8 to the limits on what one address may hold, as other addresses are.")},
        {QStringLiteral("no-tls"),
         QStringLiteral("Speak no TLS: close a TLS hello on the listening port, dial every peer plainly.")},
        {QStringLiteral("hop-wait"),
         QStringLiteral("As ultrapeer, milliseconds a leaf's query waits for hits per hop before going "
                        "further (default 2400)."),
         QStringLiteral("ms")},
        {QStringLiteral("bootstrap-from"),
         QStringLiteral("Refill the empty host cache from the web caches listed in a file, one http:// "
                        "address a line, and the built-in UDP host caches."),
         QStringLiteral("file")},
        {QStringLiteral("commands"),
         QStringLiteral("Read commands from standard input, one a line: \"rescan\" reads the shared folder "
                        "again and prints {\"rescanned\":true} once its new files are hashed (false when it "
                        "shares none).")},
        {QStringLiteral("bootstrap-retries"),
         QStringLiteral("Seconds to wait after bootstrap rounds that reached no cache, comma separated, "
                        "the last repeated (default 5,15,30,60,300)."),
         QStringLiteral("seconds")},
        {QStringLiteral("watch-network"),
         QStringLiteral("Print the connection's state as a JSON line each time it changes.")},
    });
    // process prints help or an error for unknown options and ends the program itself, so the code
    // below only runs with valid options.
    options.process(application);

    // The engine library is looked for next to the executable, not on the library search path.
    const QString library = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                            QLatin1String(kEngineLibraryName);
    // The factory yields a null pointer when the library cannot be loaded, and that is checked
    // before any engine call.
    const std::shared_ptr<Dispatch> core = LibraryEngineFactory(library)();
    if (!core)
        return fail(QStringLiteral("the engine library %1 cannot be loaded").arg(library));
    // Any automation call below that fails throws AutomationError, which ends the program with its
    // message and exit code 1.
    try {
        core->put(CoreMember::ClientName, QStringLiteral("tavrin-peer"));
        core->put(CoreMember::ClientVersion, QStringLiteral("1.0.0"));
        core->put(CoreMember::VendorCode, QStringLiteral("TVRN"));
        const std::shared_ptr<Dispatch> prefs = core->call(CoreMember::PrefsObject).toObject();
        const std::shared_ptr<Dispatch> search = core->call(CoreMember::SearchObject).toObject();
        const std::shared_ptr<Dispatch> network = core->call(CoreMember::NetworkObject).toObject();
        // A demo node uses the peers it is given, never the public bootstrap hosts, unless told
        // which web caches to ask.
        const bool bootstrap = options.isSet(QStringLiteral("bootstrap-from"));
        // Bootstrapping is switched on only by the presence of --bootstrap-from;
        // --bootstrap-retries alone changes the retry delays without enabling it.
        prefs->put(PrefsMember::Bootstrap, bootstrap);
        if (bootstrap)
            core->call(CoreMember::CacheObject)
                .toObject()
                ->call(CacheMember::LoadWebCaches, {options.value(QStringLiteral("bootstrap-from"))});
        if (options.isSet(QStringLiteral("bootstrap-retries")))
            prefs->put(PrefsMember::BootstrapRetries, options.value(QStringLiteral("bootstrap-retries")));
        prefs->put(PrefsMember::ActAsUltrapeer, options.isSet(QStringLiteral("ultrapeer")));
        // Before listening: the listening port takes TLS or not from then on.
        prefs->put(PrefsMember::TlsLinks, !options.isSet(QStringLiteral("no-tls")));
        if (options.isSet(QStringLiteral("share")))
            prefs->put(PrefsMember::SharedFolder, options.value(QStringLiteral("share")));
        if (options.isSet(QStringLiteral("listen")))
            prefs->put(PrefsMember::ListenAddress, options.value(QStringLiteral("listen")));
        if (options.isSet(QStringLiteral("hop-wait")))
            prefs->put(PrefsMember::HopWait, options.value(QStringLiteral("hop-wait")).toInt());
        if (options.isSet(QStringLiteral("slots-per-address")))
            prefs->put(PrefsMember::UploadSlotsPerAddress, options.value(QStringLiteral("slots-per-address")).toInt());
        // This is always written, so loopback addresses are exempt from the per-address limits
        // unless the flag is given.
        prefs->put(PrefsMember::LimitLoopbackAddresses, options.isSet(QStringLiteral("limit-loopback")));
        // Placed after SharedFolder is set and before Connect, so no peer can query this node
        // while its shares are still being hashed.
        waitForShares(*prefs);
        // The sink lives for all of main; the callback captures network by reference, which stays
        // valid because network outlives the sink.
        TGnucDNAINetworkEvent networkSink(QStringLiteral("networkEvents"), nullptr);
        if (options.isSet(QStringLiteral("watch-network"))) {
            // The callback ignores the event's arguments and asks the network object for the
            // current status, node count and seconds to the next bootstrap round.
            networkSink.OnChange = [&network](auto*, int32_t) {
                printJson({{QStringLiteral("status"), network->call(NetworkMember::Status).toInt()},
                           {QStringLiteral("nodes"), network->call(NetworkMember::ConnectedNodes).toInt()},
                           {QStringLiteral("nextRound"),
                            network->call(NetworkMember::SecondsToNextRound).toInt()}});
            };
            // Without --watch-network the sink is never connected and prints nothing.
            networkSink.ConnectSink(network);
        }
        // Each --connect address is queued before Connect starts the network.
        for (const QString& peer : options.values(QStringLiteral("connect")))
            core->call(CoreMember::ConnectTo, {peer});
        core->call(CoreMember::Connect);

        // The address actually listened on tells test harnesses where the node is.
        QJsonObject ready{{QStringLiteral("ready"), true}};
        if (options.isSet(QStringLiteral("listen")))
            ready.insert(QStringLiteral("port"), core->call(CoreMember::ListenPort).toInt());
        printJson(ready);

        // A test adds files to the shared folder while the node runs, then has it read them.
        QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
        // The notifier always exists but fires only with --commands, so standard input is
        // otherwise left unread.
        commands.setEnabled(options.isSet(QStringLiteral("commands")));
        QByteArray input;
        QObject::connect(&commands, &QSocketNotifier::activated, [&] {
            char chunk[256];
            // One read returns at most 256 bytes and may end mid-line, which is why the bytes
            // gather in input until a newline arrives.
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            // Zero means end of input and a negative value an error; either way the notifier is
            // disabled so that it stops firing.
            if (got <= 0) {
                commands.setEnabled(false); // the input ended
                return;
            }
            input.append(chunk, got);
            // Handles every complete line in the buffer and keeps any partial tail: reading "resc"
            // and then "an\nrescan\n" runs two rescans after the second read.
            for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
                // Trimming lets "rescan\r" or padded lines match; every other command is ignored
                // without a reply.
                const QByteArray command = input.left(end).trimmed();
                input.remove(0, end + 1);
                if (command != "rescan")
                    continue;
                // A node that shares nothing says so rather than leaving the asker waiting.
                const bool shares = options.isSet(QStringLiteral("share"));
                if (shares) {
                    // Writing the same folder path again is what starts the new scan; the wait
                    // then blocks the event loop until hashing ends.
                    prefs->put(PrefsMember::SharedFolder, options.value(QStringLiteral("share")));
                    waitForShares(*prefs);
                }
                printJson({{QStringLiteral("rescanned"), shares}});
            }
        });

        // Without --search the node only serves peers, running until SIGTERM or SIGINT ends the
        // event loop.
        if (!options.isSet(QStringLiteral("search"))) {
            std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
            std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
            return application.exec();
        }

        TGnucDNAISearchEvent sink(QStringLiteral("searchEvents"), nullptr);
        // Keyed by result ID, so a repeated ID is stored once (emplace keeps the first) and
        // results are printed in ascending ID order.
        std::map<int32_t, int> results; // ResultID -> order seen
        sink.OnResult = [&](auto*, int32_t, int32_t resultId) { results.emplace(resultId, int(results.size())); };
        // A paused search is stopped and continued at once, so results keep coming for the whole
        // wait.
        sink.OnPaused = [&](auto*, int32_t searchId) { search->call(SearchMember::Stop, {searchId}); search->call(SearchMember::Continue, {searchId}); };
        sink.ConnectSink(search);
        const QString text = options.value(QStringLiteral("search"));
        // A --wait value that is not a number gives 0, so the event loop ends as soon as it
        // starts.
        const int waitMs = options.value(QStringLiteral("wait")).toInt() * 1000;
        int32_t searchId = -1;
        // The query goes out once a peer is connected.
        QTimer poll;
        poll.setInterval(50);
        // Every 50 ms until a peer is connected; the search starts once, and searchId stays -1 if
        // no peer connects within the wait.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (searchId < 0 && network->call(NetworkMember::ConnectedNodes).toInt() > 0)
                searchId = search->call(SearchMember::Start, {text}).toInt();
        });
        poll.start();
        // The wait counts from here, so time spent waiting for a first peer is taken out of the
        // time left for results.
        QTimer::singleShot(waitMs, &application, &QCoreApplication::quit);
        application.exec();
        poll.stop();
        // Details are fetched only after the event loop ends, by search ID and result ID, one JSON
        // line per result.
        for (const auto& [resultId, order] : results) {
            printJson({{QStringLiteral("result"), resultId},
                       {QStringLiteral("name"), search->call(SearchMember::FileName, {searchId, resultId}).toString()},
                       {QStringLiteral("size"), search->call(SearchMember::FileSize, {searchId, resultId}).toInt()},
                       {QStringLiteral("hosts"), search->call(SearchMember::Hosts, {searchId, resultId}).toInt()}});
        }
        // The sink is disconnected before it and the search object go out of scope.
        sink.DisconnectSink();
        return 0;
    } catch (const AutomationError& error) {
        // The engine's message goes to standard error and the process ends with exit code 1.
        return fail(QString::fromUtf8(error.what()));
    }
}
