// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/networkconnection.h"

#include "engine/gnucdna.h"

NetworkConnection::NetworkConnection(TGnucDNA& engine, QObject* parent) : QObject(parent), m_engine(engine)
{
    m_disconnectPoll.setInterval(1000);
    connect(&m_disconnectPoll, &QTimer::timeout, this, &NetworkConnection::DisconnectPoll);
}

bool NetworkConnection::Connect()
{
    if (m_engine.ReadConnected())
        return false;
    m_engine.Core->call(CoreMember::Connect);
    return true;
}

bool NetworkConnection::Disconnect()
{
    if (!m_engine.ReadConnected())
        return false;
    m_engine.Core->call(CoreMember::Disconnect);
    m_disconnectPoll.start();
    return true;
}

void NetworkConnection::AddHosts(const QStringList& hosts)
{
    for (const QString& host : hosts)
        m_engine.Network->call(NetworkMember::AddHost, {host});
}

bool NetworkConnection::DisconnectFinished()
{
    if (m_engine.ReadConnected())
        return false;
    m_disconnectPoll.stop();
    m_up = false;
    return true;
}

bool NetworkConnection::CameUp()
{
    return !std::exchange(m_up, true);
}

int32_t NetworkConnection::ConnectedNodes() const
{
    return m_engine.ReadConnectedNodes();
}

NetworkStatusInfo NetworkConnection::Status() const
{
    return m_engine.ReadNetworkStatus();
}

QString NetworkConnection::ReachabilityTip() const
{
    const ReachabilityInfo reach = m_engine.ReadReachability();
    QString tip =
        reach.firewalled
            ? tr("Firewalled: hosts outside cannot connect to Tavrin; they get its files through pushes")
            : tr("Not firewalled: hosts outside can connect to Tavrin");
    if (!reach.address.isEmpty())
        tip += tr("\nOutside address: %1").arg(reach.address);
    // The ultrapeers that take pushes for us while the way back to a downloader is gone.
    if (reach.firewalled && !reach.pushProxies.isEmpty())
        tip += tr("\nPush proxies: %1").arg(reach.pushProxies.join(QStringLiteral(", ")));
    return tip;
}
