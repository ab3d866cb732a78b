// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/connectionstatus.h"

#include "app/networkconnection.h"
#include "app/statuspanels.h"
#include "settings/p2poptions.h"

ConnectionStatus::ConnectionStatus(NetworkConnection& network, StatusPanels& panels,
                                   const TP2POptions& options, QObject* parent)
    : QObject(parent), m_network(network), m_panels(panels), m_options(options)
{
    // The tick runs only while a connect waits for a node. Each timeout adds one second to the
    // wait and asks the engine again.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &ConnectionStatus::tmrStatusTimer);
}

void ConnectionStatus::Connecting()
{
    // A new connect resets the wait. The text below shows until the first tick reports the
    // engine's status.
    m_connecting = true;
    m_secondsWaited = 0;
    m_tick.start();
    m_panels.SetText(StatusPanels::Connection, tr(" Connecting..."));
}

void ConnectionStatus::NetworkChanged(int32_t nodes)
{
    // The reachability tip is refreshed on every change. Until then, it replaces any advice tip
    // that showAdvice set.
    m_panels.SetToolTip(StatusPanels::Connection, m_network.ReachabilityTip());
    // Any node ends the wait. More than six nodes shows Turbo, so 7 nodes reads " Turbo Connected"
    // and 6 reads " Connected".
    if (nodes > 0) {
        m_tick.stop();
        m_panels.SetText(StatusPanels::Connection, nodes > 6 ? tr(" Turbo Connected") : tr(" Connected"));
    } else if (m_connecting) {
        // A connection lost: the engine looks for hosts again, and the wait starts anew.
        if (!m_tick.isActive())
            m_secondsWaited = 0;
        // If the tick was still running, no node had connected yet, so the count goes on. Repeated
        // zero-node reports therefore never delay the advice.
        m_tick.start();
        showEngineStatus();
    }
}

void ConnectionStatus::Disconnecting()
{
    // Clearing m_connecting makes later zero-node changes leave the panel's text alone.
    m_connecting = false;
    m_tick.stop();
    m_panels.SetText(StatusPanels::Connection, tr(" Disconnecting..."));
}

void ConnectionStatus::NotConnected()
{
    // As with Disconnecting, zero-node changes after this do not restart the tick.
    m_connecting = false;
    m_tick.stop();
    m_panels.SetText(StatusPanels::Connection, tr(" Not Connected"));
}

void ConnectionStatus::tmrStatusTimer()
{
    // The count goes up before the status is read, so the 60th tick is the first to show the
    // advice.
    ++m_secondsWaited;
    showEngineStatus();
}

void ConnectionStatus::showEngineStatus()
{
    const NetworkStatusInfo info = m_network.Status();
    const int32_t seconds = info.secondsToNextRound;
    const bool waitedLong = m_secondsWaited >= AdviceAfterSeconds;
    switch (info.status) {
    // Looking for hosts and silent caches turn into advice only after the wait. No known hosts
    // gives the advice at once; no network never does.
    case NetworkStatus::LookingForHosts:
        if (waitedLong)
            showAdvice(tr(" No host answered"));
        else
            m_panels.SetText(StatusPanels::Connection, tr(" Looking for hosts"));
        break;
    case NetworkStatus::NoHostsKnown:
        showAdvice(tr(" No hosts known"));
        break;
    case NetworkStatus::NoNetwork:
        // A negative count means no retry is scheduled. For example, 12 shows " No network:
        // retrying in 12 s".
        m_panels.SetText(StatusPanels::Connection,
                         seconds < 0 ? tr(" No network") : tr(" No network: retrying in %1 s").arg(seconds));
        break;
    case NetworkStatus::CachesSilent:
        if (waitedLong)
            showAdvice(tr(" No host answered"));
        else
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

void ConnectionStatus::showAdvice(const QString& what)
{
    // The panel says what happened and what helps; its tool tip says where to find it.
    if (m_options.UseWebCaches) {
        // Web caches are already asked, so adding a host is the only thing left to suggest.
        m_panels.SetText(StatusPanels::Connection, tr("%1: add a host").arg(what));
        m_panels.SetToolTip(StatusPanels::Connection,
                            tr("Add the address of a host you know with File > Connect to Host..."));
    } else {
        m_panels.SetText(StatusPanels::Connection, tr("%1: add a host or turn on web caches").arg(what));
        m_panels.SetToolTip(StatusPanels::Connection,
                            tr("Add the address of a host you know with File > Connect to Host..., or "
                               "have Tavrin ask web caches for hosts: Extra > Control Panel..., \"Ask "
                               "web caches for hosts\""));
    }
}
