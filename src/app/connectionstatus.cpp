// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/connectionstatus.h"

#include "app/networkconnection.h"
#include "app/statuspanels.h"

ConnectionStatus::ConnectionStatus(NetworkConnection& network, StatusPanels& panels, QObject* parent)
    : QObject(parent), m_network(network), m_panels(panels)
{
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &ConnectionStatus::tmrStatusTimer);
}

void ConnectionStatus::Connecting()
{
    m_connecting = true;
    m_tick.start();
    m_panels.SetText(StatusPanels::Connection, tr(" Connecting..."));
}

void ConnectionStatus::NetworkChanged(int32_t nodes)
{
    m_panels.SetToolTip(StatusPanels::Connection, m_network.ReachabilityTip());
    if (nodes > 0) {
        m_tick.stop();
        m_panels.SetText(StatusPanels::Connection, nodes > 6 ? tr(" Turbo Connected") : tr(" Connected"));
    } else if (m_connecting) {
        // A connection lost: the engine looks for hosts again.
        m_tick.start();
        tmrStatusTimer();
    }
}

void ConnectionStatus::Disconnecting()
{
    m_connecting = false;
    m_tick.stop();
    m_panels.SetText(StatusPanels::Connection, tr(" Disconnecting..."));
}

void ConnectionStatus::NotConnected()
{
    m_connecting = false;
    m_tick.stop();
    m_panels.SetText(StatusPanels::Connection, tr(" Not Connected"));
}

void ConnectionStatus::tmrStatusTimer()
{
    const NetworkStatusInfo info = m_network.Status();
    const int32_t seconds = info.secondsToNextRound;
    switch (info.status) {
    case NetworkStatus::LookingForHosts:
        m_panels.SetText(StatusPanels::Connection, tr(" Looking for hosts"));
        break;
    case NetworkStatus::NoNetwork:
        m_panels.SetText(StatusPanels::Connection,
                         seconds < 0 ? tr(" No network") : tr(" No network: retrying in %1 s").arg(seconds));
        break;
    case NetworkStatus::CachesSilent:
        m_panels.SetText(StatusPanels::Connection,
                         seconds < 0 ? tr(" Host caches did not answer")
                                     : tr(" Host caches did not answer: retrying in %1 s").arg(seconds));
        break;
    case NetworkStatus::NotConnecting:
    case NetworkStatus::Connected:
        // The connect is not under way yet, or its node is told by NetworkChanged.
        break;
    }
}
