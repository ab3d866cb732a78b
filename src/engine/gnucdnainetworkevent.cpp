// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/gnucdnainetworkevent.h"

#include "automation/enginecontract.h"

const QUuid TGnucDNAINetworkEvent::IID{QLatin1String(NetworkEvent::Iid)};

TGnucDNAINetworkEvent::TGnucDNAINetworkEvent(const QString& name, QObject* owner)
    : TGnucDNAEventsBaseSink(name, IID, "TGnucDNAINetworkEvent", owner)
{
}

HResult TGnucDNAINetworkEvent::DoInvoke(int32_t dispId, const DispParams& params,
                                        const std::vector<int>& map)
{
    // arg(i) looks up the event's i-th argument through argument() with params and map, and
    // returns it unconverted; each case converts it to its handler's parameter type.
    const auto arg = [&](int i) { return argument(params, map, i); };
    // Each known DispID calls its handler inside raise, and an unset handler is skipped; the cases
    // differ only in their argument lists.
    switch (dispId) {
    case NetworkEvent::OnChange:
        return raise([&] {
            if (OnChange)
                OnChange(this, arg(0).toInt());
        });
    // The packet, argument 1, is passed on as a raw Variant; the size, error code and local flag
    // follow it.
    case NetworkEvent::OnPacketIncoming:
        return raise([&] {
            if (OnPacketIncoming)
                OnPacketIncoming(this, arg(0).toInt(), arg(1), arg(2).toInt(), arg(3).toInt(),
                                 arg(4).toBool());
        });
    case NetworkEvent::OnPacketOutgoing:
        return raise([&] {
            if (OnPacketOutgoing)
                OnPacketOutgoing(this, arg(0).toInt(), arg(1), arg(2).toInt(), arg(3).toBool());
        });
    case NetworkEvent::OnAuthenticate:
        return raise([&] {
            if (OnAuthenticate)
                OnAuthenticate(this, arg(0).toInt());
        });
    case NetworkEvent::OnChallenge:
        return raise([&] {
            if (OnChallenge)
                OnChallenge(this, arg(0).toInt(), arg(1).toString());
        });
    // The address arrives as a signed integer and is cast to uint32_t, which keeps its bits: -1
    // becomes 4294967295.
    case NetworkEvent::OnPacketIncoming2:
        return raise([&] {
            if (OnPacketIncoming2)
                OnPacketIncoming2(this, arg(0).toInt(), arg(1).toBool(), uint32_t(arg(2).toInt()),
                                  arg(3).toInt(), arg(4), arg(5).toInt(), arg(6).toBool(),
                                  arg(7).toInt());
        });
    // The outgoing second form takes the same first seven arguments as OnPacketIncoming2 but has
    // no error code.
    case NetworkEvent::OnPacketOutgoing2:
        return raise([&] {
            if (OnPacketOutgoing2)
                OnPacketOutgoing2(this, arg(0).toInt(), arg(1).toBool(), uint32_t(arg(2).toInt()),
                                  arg(3).toInt(), arg(4), arg(5).toInt(), arg(6).toBool());
        });
    // A DispID that no case names answers member-not-found, so the caller knows this sink does not
    // handle it.
    default:
        return HResult::memberNotFound();
    }
}
