// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/networkwatch.h"

#include "gnutella/net/networklog.h"

#include <QNetworkInformation>
#include <QSocketNotifier>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace gnutella {

// Each requested source is set up independently, so a failure in one leaves the other working.
// With neither requested, the watch never emits.
NetworkWatch::NetworkWatch(Sources sources, QObject* parent) : QObject(parent)
{
    if (sources & Kernel)
        watchKernel();
    if (sources & System)
        watchSystem();
}

// m_netlink is -1 when no socket was opened or the bind failed. The notifier is a child, so
// QObject deletes it.
NetworkWatch::~NetworkWatch()
{
    if (m_netlink >= 0)
        close(m_netlink);
}

void NetworkWatch::watchKernel()
{
    // Nonblocking, so the drain loop in readKernel ends with an error once the queue is empty
    // instead of blocking the thread.
    m_netlink = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_netlink < 0)
        return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // Subscribes to IPv4 route changes, IPv4 address changes and link changes, any of which may
    // bring a usable route.
    local.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_LINK;
    // Without membership in those groups the socket would hear nothing, so it is dropped and only
    // the system's word is heard.
    if (bind(m_netlink, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        qCDebug(lcNetwork) << "no routing netlink socket; route changes go unheard";
        close(m_netlink);
        m_netlink = -1;
        return;
    }
    // Fires on the owning thread's event loop whenever netlink messages are waiting.
    m_notifier = new QSocketNotifier(m_netlink, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NetworkWatch::readKernel);
}

void NetworkWatch::readKernel()
{
    // Emptied whole, a burst of changes (an interface with its addresses and routes) is one call.
    char buffer[8192];
    bool any = false;
    // Every waiting message is read and discarded. recv returns -1 once the nonblocking queue is
    // empty, which ends the loop.
    while (recv(m_netlink, buffer, sizeof buffer, 0) > 0)
        any = true;
    // A wakeup that read nothing emits nothing.
    if (any)
        emit mayHaveComeUp();
}

void NetworkWatch::LoadSystemInformation()
{
    // One instance serves the whole process; the load picks the first backend that answers.
    if (QNetworkInformation::instance())
        return;
    // Only reachability is required of the backend; no other feature is asked for.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        qCDebug(lcNetwork) << "network information from" << QNetworkInformation::instance()->backendName();
    else
        qCDebug(lcNetwork) << "no network information backend answers";
}

// Without a loaded instance, or one that cannot report reachability, only the kernel is heard and
// systemSaysOffline stays false.
void NetworkWatch::watchSystem()
{
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return;
    // Reachability is ordered from Unknown to Online: any rise may let a round through.
    const auto heard = [this](QNetworkInformation::Reachability reachability) {
        // Local counts as offline, since only the local network is reachable.
        m_offline = reachability == QNetworkInformation::Reachability::Disconnected ||
                    reachability == QNetworkInformation::Reachability::Local;
        // std::exchange stores the new level and returns the old one. Local to Online rises and
        // emits; Online to Disconnected only sets m_offline.
        if (std::exchange(m_reachability, int(reachability)) < int(reachability))
            emit mayHaveComeUp();
    };
    // Seeds m_offline and m_reachability from the current state before any change arrives.
    heard(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this, heard);
}

} // namespace gnutella
