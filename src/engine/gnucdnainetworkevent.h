// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/gnucdnaeventsbasesink.h"

#include <functional>

// The network events of the engine.
class TGnucDNAINetworkEvent final : public TGnucDNAEventsBaseSink {
    Q_OBJECT
public:
    TGnucDNAINetworkEvent(const QString& name, QObject* owner);

    static const QUuid IID;

    // Each handler is a plain std::function field; when one is empty, DoInvoke accepts its event
    // and drops it.
    std::function<void(TGnucDNAINetworkEvent*, int32_t nodeId)> OnChange;
    // packet is a Variant because DoInvoke passes that argument through without converting it.
    std::function<void(TGnucDNAINetworkEvent*, int32_t nodeId, const Variant& packet, int32_t size,
                       int32_t errorCode, bool local)>
        OnPacketIncoming;
    std::function<void(TGnucDNAINetworkEvent*, int32_t nodeId, const Variant& packet, int32_t size,
                       bool local)>
        OnPacketOutgoing;
    std::function<void(TGnucDNAINetworkEvent*, int32_t nodeId)> OnAuthenticate;
    std::function<void(TGnucDNAINetworkEvent*, int32_t nodeId, const QString& challenge)>
        OnChallenge;
    // The second-form packet events carry a network id, a tcp flag and a remote address and port
    // in place of a node id; ip is unsigned because DoInvoke casts the incoming value.
    std::function<void(TGnucDNAINetworkEvent*, int32_t networkId, bool tcp, uint32_t ip,
                       int32_t port, const Variant& packet, int32_t size, bool local,
                       int32_t errorCode)>
        OnPacketIncoming2;
    std::function<void(TGnucDNAINetworkEvent*, int32_t networkId, bool tcp, uint32_t ip,
                       int32_t port, const Variant& packet, int32_t size, bool local)>
        OnPacketOutgoing2;

protected:
    // DoInvoke matches each NetworkEvent DispID to the field of the same name above.
    HResult DoInvoke(int32_t dispId, const DispParams& params,
                     const std::vector<int>& map) override;
};
