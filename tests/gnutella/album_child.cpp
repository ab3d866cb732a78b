// SPDX-License-Identifier: GPL-3.0-or-later
// A leaf on the engine library, as the program uses it, that fetches an album, for tests and
// benchmarks that run it inside a network namespace of their own. It connects to one ultrapeer,
// searches until as many results as expected have come (searching again with a new query now
// and then), prints each result as a JSON line {"result","name","album","track","year","genre",
// "hosts"}, then downloads one result of each track into a folder under the downloads folder,
// spreading the tracks over the hosts that offer them, and prints each download once complete,
// {"download","folder","file","ms"}, and last {"complete":n,"ms":t}, the time from the first download
// to the last complete.
// Arguments: the ultrapeer (a.b.c.d:port), the search text, the downloads folder, the folder
// under it, the results expected, the deadline in ms, and the download limit in KiB/s (0: none).

#include "automation/enginecontract.h"
#include "engine/gnucdnaisearchevent.h"
#include "engineleaf.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <map>
#include <set>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 8)
        return 2;
    const int expected = args[5].toInt();
    const int deadlineMs = args[6].toInt();
    const EngineLeaf leaf(args[3]);
    if (!leaf.loaded())
        return 3;
    const std::shared_ptr<Dispatch>& search = leaf.search;
    const std::shared_ptr<Dispatch>& download = leaf.download;
    // As the program sets them: 30 downloads at once (its default) within the limit.
    leaf.prefs->put(PrefsMember::MaxDownloads, 30);
    leaf.prefs->put(PrefsMember::MaxKbpsDownloads, std::max(args[7].toFloat(), 0.0f));
    TGnucDNAISearchEvent sink(QStringLiteral("searchEvents"), nullptr);
    std::set<int32_t> results;
    int32_t searchId = -1;
    sink.OnResult = [&](auto*, int32_t id, int32_t result) {
        if (id == searchId)
            results.insert(result);
    };
    sink.OnPaused = [&](auto*, int32_t id) { search->call(SearchMember::Continue, {id}); };
    sink.ConnectSink(search);
    leaf.connectTo(args[1]);
    // Until the ultrapeer has its leaves' route tables a query may miss some of them: a query
    // that found too few is sent again.
    QElapsedTimer clock;
    clock.start();
    while (int(results.size()) < expected && clock.elapsed() < deadlineMs) {
        if (searchId >= 0)
            search->call(SearchMember::End, {searchId});
        results.clear();
        searchId = search->call(SearchMember::Start, {args[2]}).toInt();
        waitUntil([&] { return int(results.size()) >= expected; }, 4000);
    }
    // track -> results of it, in the order of their hosts
    std::map<int32_t, std::map<QString, int32_t>> byTrack;
    for (const int32_t result : results) {
        const auto read = [&](int32_t member) { return search->call(member, {searchId, result}); };
        const QString hosts = read(SearchMember::HostList).toString();
        const int32_t track = read(SearchMember::Track).toInt();
        PrintJsonLine({{"result", result},
                       {"name", read(SearchMember::FileName).toString()},
                       {"album", read(SearchMember::Album).toString()},
                       {"track", track},
                       {"year", read(SearchMember::Year).toString()},
                       {"genre", read(SearchMember::Genre).toString()},
                       {"hosts", hosts}});
        byTrack[track].emplace(hosts, result);
    }
    clock.restart();
    std::set<int32_t> downloads;
    for (const auto& [track, offers] : byTrack) {
        if (track == 0)
            continue;
        auto pick = offers.begin();
        std::advance(pick, track % int(offers.size()));
        downloads.insert(search->call(SearchMember::DownloadInto, {searchId, pick->second, args[4]}).toInt());
    }
    std::set<int32_t> complete;
    const auto allComplete = [&] {
        for (const int32_t id : downloads)
            if (!complete.count(id) &&
                download->call(DownloadMember::State, {id}).toInt() == int32_t(DownloadState::Complete)) {
                complete.insert(id);
                PrintJsonLine({{"download", id},
                               {"folder", download->call(DownloadMember::Folder, {id}).toString()},
                               {"file", download->call(DownloadMember::FileName, {id}).toString()},
                               {"ms", clock.elapsed()}});
            }
        return complete.size() == downloads.size();
    };
    waitUntil(allComplete, deadlineMs);
    PrintJsonLine({{"complete", int(complete.size())}, {"ms", clock.elapsed()}});
    sink.DisconnectSink();
    return 0;
}
