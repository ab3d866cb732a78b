// SPDX-License-Identifier: GPL-3.0-or-later
// A leaf on the engine library, as the program uses it, for tests that run it inside a network
// namespace of their own: it connects to one ultrapeer, and as many rounds as asked searches,
// downloads the first result, waits until it is complete and removes it from the list.
// Arguments: the ultrapeer (a.b.c.d:port), the search text, the rounds, a round's deadline in ms.
// Prints each round's download time as a JSON line, {"round":n,"ms":t}, or {"round":n,"ms":-1}
// and ends when a round missed its deadline.

#include "automation/enginecontract.h"
#include "engine/gnucdnaisearchevent.h"
#include "engineleaf.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 5)
        return 2;
    const int rounds = args[3].toInt();
    const int deadlineMs = args[4].toInt();
    TestFolder music;
    const EngineLeaf leaf(music.path());
    if (!leaf.loaded())
        return 3;
    const std::shared_ptr<Dispatch>& search = leaf.search;
    const std::shared_ptr<Dispatch>& download = leaf.download;
    TGnucDNAISearchEvent sink(QStringLiteral("searchEvents"), nullptr);
    int32_t found = -1;
    sink.OnResult = [&](auto*, int32_t, int32_t result) { found = result; };
    sink.ConnectSink(search);
    leaf.connectTo(args[1]);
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
            PrintJsonLine({{"round", round}, {"ms", -1}});
            break;
        }
        PrintJsonLine({{"round", round}, {"ms", clock.elapsed()}});
        download->call(DownloadMember::Remove, {id});
        search->call(SearchMember::End, {searchId});
    }
    sink.DisconnectSink();
    return 0;
}
