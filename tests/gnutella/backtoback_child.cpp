// SPDX-License-Identifier: GPL-3.0-or-later
// A leaf on the engine library, as the program uses it, for tests that run it inside a network
// namespace of their own: it connects to one ultrapeer, and as many rounds as asked searches,
// downloads the first result, waits until it is complete and removes it from the list.
// Arguments: the ultrapeer (a.b.c.d:port), the search text, the rounds, a round's deadline in ms.
// Prints each round's download time as a JSON line, {"round":n,"ms":t}, or {"round":n,"ms":-1}
// and ends when a round missed its deadline.

#include "automation/enginecontract.h"
#include "engine/engineloader.h"
#include "engine/gnucdnaisearchevent.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

void printRound(int round, qint64 milliseconds)
{
    const QByteArray line =
        QJsonDocument(QJsonObject{{QStringLiteral("round"), round}, {QStringLiteral("ms"), milliseconds}})
            .toJson(QJsonDocument::Compact) +
        '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 5)
        return 2;
    const int rounds = args[3].toInt();
    const int deadlineMs = args[4].toInt();
    TestFolder partials;
    TestFolder music;
    const std::shared_ptr<Dispatch> core = LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY))();
    if (!core)
        return 3;
    const std::shared_ptr<Dispatch> prefs = core->call(CoreMember::PrefsObject).toObject();
    const std::shared_ptr<Dispatch> search = core->call(CoreMember::SearchObject).toObject();
    const std::shared_ptr<Dispatch> download = core->call(CoreMember::DownloadObject).toObject();
    const std::shared_ptr<Dispatch> network = core->call(CoreMember::NetworkObject).toObject();
    prefs->put(PrefsMember::Bootstrap, false);
    prefs->put(PrefsMember::DownloadsPath, music.path());
    prefs->put(PrefsMember::PartialsPath, partials.path());
    TGnucDNAISearchEvent sink(QStringLiteral("searchEvents"), nullptr);
    int32_t found = -1;
    sink.OnResult = [&](auto*, int32_t, int32_t result) { found = result; };
    sink.ConnectSink(search);
    core->call(CoreMember::ConnectTo, {args[1]});
    waitUntil([&] { return network->call(NetworkMember::ConnectedNodes).toInt() == 1; }, 10000);
    for (int round = 1; round <= rounds; ++round) {
        found = -1;
        int32_t searchId = -1;
        for (int attempt = 0; attempt < 10 && found < 0; ++attempt) {
            searchId = search->call(SearchMember::Start, {args[2]}).toInt();
            waitUntil([&] { return found >= 0; }, 1000);
        }
        QElapsedTimer clock;
        clock.start();
        const int32_t id = found < 0 ? -1 : search->call(SearchMember::Download, {searchId, found}).toInt();
        const auto complete = [&] {
            return id >= 0 &&
                   download->call(DownloadMember::State, {id}).toInt() == int32_t(DownloadState::Complete);
        };
        waitUntil(complete, deadlineMs);
        if (!complete()) {
            printRound(round, -1);
            break;
        }
        printRound(round, clock.elapsed());
        download->call(DownloadMember::Remove, {id});
        search->call(SearchMember::End, {searchId});
    }
    sink.DisconnectSink();
    return 0;
}
