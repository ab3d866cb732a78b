// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/network.h"

#include "gnutella/enginestate.h"

#include "automation/enginecontract.h"

Network::Network(std::shared_ptr<EngineState> state)
    : m_state(std::move(state)), m_events(events(QUuid(QLatin1String(NetworkEvent::Iid))))
{
    method(NetworkMember::ConnectedNodes, 0,
           [this](const Args&) { return Variant(int32_t(m_state->network->nodeCount())); });
    // A change of reachability or of the outside address raises a change event.
    method(NetworkMember::Firewalled, 0,
           [this](const Args&) { return Variant(m_state->network->firewalled()); });
    method(NetworkMember::ExternalAddress, 0,
           [this](const Args&) { return Variant(m_state->network->externalAddress()); });
    method(NetworkMember::PushProxies, 0,
           [this](const Args&) { return Variant(m_state->network->pushProxies()); });
    method(NetworkMember::ProxiedPushes, 0,
           [this](const Args&) { return Variant(int32_t(m_state->network->proxiedPushes())); });
    method(NetworkMember::Status, 0,
           [this](const Args&) { return Variant(int32_t(m_state->network->status())); });
    method(NetworkMember::SecondsToNextRound, 0,
           [this](const Args&) { return Variant(int32_t(m_state->network->secondsToNextRound())); });
    method(NetworkMember::AddHost, 1, [this](const Args& a) {
        const auto host = gnutella::ParseHostAddress(a[0].toString().trimmed().toLatin1());
        if (!host)
            throw EngineFailure{QStringLiteral("Not a host address: %1").arg(a[0].toString())};
        m_state->network->post([host = *host](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.addHost(host); });
        return Variant();
    });
}

void Network::init()
{
    const std::weak_ptr<Network> self = weak_from_this();
    QObject::connect(m_state->network->engine(), &gnutella::NetworkEngine::nodesChanged, m_state.get(),
                     [self](int) {
                         if (const auto alive = self.lock())
                             alive->raiseChange(0);
                     });
    for (const auto signal :
         {&gnutella::NetworkEngine::reachabilityChanged, &gnutella::NetworkEngine::statusChanged})
        QObject::connect(m_state->network->engine(), signal, m_state.get(), [self] {
            if (const auto alive = self.lock())
                alive->raiseChange(0);
        });
}

void Network::raiseChange(int32_t nodeId)
{
    m_events.fire(NetworkEvent::OnChange, {nodeId});
}
