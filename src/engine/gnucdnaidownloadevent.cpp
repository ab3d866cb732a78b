// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/gnucdnaidownloadevent.h"

#include "automation/enginecontract.h"

// The interface id is built from the contract's DownloadEvent id, and the base sink is given that
// id along with the sink's name and owner.
const QUuid TGnucDNAIDownloadEvent::IID{QLatin1String(DownloadEvent::Iid)};

TGnucDNAIDownloadEvent::TGnucDNAIDownloadEvent(const QString& name, QObject* owner)
    : TGnucDNAEventsBaseSink(name, IID, "TGnucDNAIDownloadEvent", owner)
{
}

HResult TGnucDNAIDownloadEvent::DoInvoke(int32_t dispId, const DispParams& params,
                                         const std::vector<int>& map)
{
    // OnUpdate is the only event this sink handles; any other DispID gets a member-not-found
    // result.
    if (dispId != DownloadEvent::OnUpdate)
        return HResult::memberNotFound();
    // The handler runs inside raise, and raise's result is returned; when OnUpdate is unset
    // nothing is called.
    return raise([&] {
        if (OnUpdate)
            OnUpdate(this, argument(params, map, 0).toInt());
    });
}
