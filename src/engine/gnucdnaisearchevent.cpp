// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/gnucdnaisearchevent.h"

#include "automation/enginecontract.h"

const QUuid TGnucDNAISearchEvent::IID{QLatin1String(SearchEvent::Iid)};

TGnucDNAISearchEvent::TGnucDNAISearchEvent(const QString& name, QObject* owner)
    : TGnucDNAEventsBaseSink(name, IID, "TGnucDNAISearchEvent", owner)
{
}

HResult TGnucDNAISearchEvent::DoInvoke(int32_t dispId, const DispParams& params,
                                       const std::vector<int>& map)
{
    // Every argument of the search events is an integer, so arg does the conversion itself.
    const auto arg = [&](int i) { return argument(params, map, i).toInt(); };
    // This helper serves the two events whose arguments are (searchId, resultId). It checks that
    // the handler is set before calling it inside raise.
    const auto searchResult = [&](const SearchResultHandler& handler) {
        return raise([&] {
            if (handler)
                handler(this, arg(0), arg(1));
        });
    };
    // This helper serves OnRefresh, OnProgress and OnPaused, whose only argument is the search id.
    const auto search = [&](const SearchHandler& handler) {
        return raise([&] {
            if (handler)
                handler(this, arg(0));
        });
    };
    switch (dispId) {
    case SearchEvent::OnUpdate:
        return searchResult(OnUpdate);
    case SearchEvent::OnResult:
        return searchResult(OnResult);
    case SearchEvent::OnRefresh:
        return search(OnRefresh);
    case SearchEvent::OnBrowseUpdate:
        // OnBrowseUpdate is the only event with three arguments (search id, state and progress),
        // so it is raised inline.
        return raise([&] {
            if (OnBrowseUpdate)
                OnBrowseUpdate(this, arg(0), arg(1), arg(2));
        });
    case SearchEvent::OnProgress:
        return search(OnProgress);
    case SearchEvent::OnPaused:
        return search(OnPaused);
    // Any other DispID answers member-not-found.
    default:
        return HResult::memberNotFound();
    }
}
