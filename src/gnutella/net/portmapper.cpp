// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/portmapper.h"

#include "gnutella/net/natpmpmapping.h"
#include "gnutella/net/upnpmapping.h"

#include <chrono>

namespace gnutella {

PortMapper::PortMapper(QObject* parent) : QObject(parent) {}

PortMapper::~PortMapper()
{
    stop();
}

void PortMapper::start(quint16 port)
{
    stop();
    m_stopping = false;
    m_thread = std::thread([this, port, s = settings] { run(port, s); });
}

void PortMapper::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

template <typename Mapping>
void PortMapper::hold(Mapping& mapping, const QString& method, quint32 leaseSeconds)
{
    emit mapped(mapping.externalAddress(), mapping.externalPort(), method);
    // Renewed at half its lease, so one lost renewal does not close the port.
    const auto renewEvery = std::chrono::seconds(std::max<quint32>(leaseSeconds / 2, 1));
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, renewEvery, [this] { return m_stopping; })) {
        lock.unlock();
        mapping.renew();
        lock.lock();
    }
    lock.unlock();
    mapping.remove();
}

bool PortMapper::stopping()
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void PortMapper::run(quint16 port, Settings s)
{
    UpnpMapping upnp;
    if (upnp.map(port, s.discoveryMs, s.leaseSeconds)) {
        hold(upnp, QStringLiteral("UPnP"), s.leaseSeconds);
        return;
    }
    if (stopping())
        return;
    NatPmpMapping natpmp(s.natPmpWaitMs);
    if (natpmp.map(port, s.leaseSeconds)) {
        hold(natpmp, QStringLiteral("NAT-PMP"), s.leaseSeconds);
        return;
    }
    if (!stopping())
        emit unavailable();
}

} // namespace gnutella
