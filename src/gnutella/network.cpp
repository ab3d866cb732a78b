#include "gnutella/network.h"

#include "gnutella/enginestate.h"

Network::Network(std::shared_ptr<EngineState> state)
    : m_state(std::move(state)), m_events(events(QUuid(QLatin1String(EngineState::NetworkEvents))))
{
    method(15, 0, [this](const Args&) { return Variant(int32_t(m_state->network->nodeCount())); });
    // Beyond the contract: 100 whether hosts outside cannot connect to us; 101 the address they
    // see us at, "a.b.c.d:port", or "" while unknown. A change of either raises a change event.
    method(100, 0, [this](const Args&) { return Variant(m_state->network->firewalled()); });
    method(101, 0, [this](const Args&) { return Variant(m_state->network->externalAddress()); });
    // 102 our push proxies, "a.b.c.d:port" one a line ("" when none); 103 the pushes that push
    // proxies accepted for our downloads.
    method(102, 0, [this](const Args&) { return Variant(m_state->network->pushProxies()); });
    method(103, 0, [this](const Args&) { return Variant(int32_t(m_state->network->proxiedPushes())); });
}

void Network::init()
{
    const std::weak_ptr<Network> self = weak_from_this();
    QObject::connect(m_state->network->engine(), &gnutella::NetworkEngine::nodesChanged, m_state.get(),
                     [self](int) {
                         if (const auto alive = self.lock())
                             alive->raiseChange(0);
                     });
    QObject::connect(m_state->network->engine(), &gnutella::NetworkEngine::reachabilityChanged, m_state.get(),
                     [self] {
                         if (const auto alive = self.lock())
                             alive->raiseChange(0);
                     });
}

void Network::raiseChange(int32_t nodeId)
{
    m_events.fire(1, {nodeId});
}
