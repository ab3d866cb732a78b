// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/upnpmapping.h"

#include "gnutella/net/networklog.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gnutella {

namespace {
constexpr unsigned char kMulticastTtl = 2;
const char* const kDescription = "Tavrin";

// Whether a datagram to the discovery group (239.255.255.250:1900) has a route. Without one the
// library's discovery finds nothing and prints each failed send on the user's terminal, so it is
// not called; connecting a datagram socket only looks the route up, nothing is sent.
bool RouteToDiscoveryGroup()
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    const bool routed = connect(probe, reinterpret_cast<const sockaddr*>(&group), sizeof group) == 0;
    close(probe);
    return routed;
}
} // namespace

UpnpMapping::UpnpMapping() : m_urls(std::make_unique<UPNPUrls>()), m_data(std::make_unique<IGDdatas>()) {}

UpnpMapping::~UpnpMapping()
{
    FreeUPNPUrls(m_urls.get()); // frees nothing while the URLs are still zeroed
}

bool UpnpMapping::map(quint16 port, int discoveryMs, quint32 leaseSeconds)
{
    if (!RouteToDiscoveryGroup()) {
        qCDebug(lcNetwork) << "no route to the UPnP discovery group: no router to ask";
        return false;
    }
    int error = 0;
    UPNPDev* devices =
        upnpDiscover(discoveryMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, kMulticastTtl, &error);
    if (!devices)
        return false;
    char lan[64] = {};
    // 1: an IGD whose WAN side is up; a gateway that is not connected cannot forward anything.
    const int found = UPNP_GetValidIGD(devices, m_urls.get(), m_data.get(), lan, sizeof lan);
    freeUPNPDevlist(devices);
    if (found != 1)
        return false;
    m_lanAddress = lan;
    char external[40] = {};
    if (UPNP_GetExternalIPAddress(m_urls->controlURL, m_data->first.servicetype, external) !=
        UPNPCOMMAND_SUCCESS)
        return false;
    m_external = QHostAddress(QString::fromLatin1(external));
    m_port = port;
    m_lease = leaseSeconds;
    m_mapped = add();
    return m_mapped;
}

bool UpnpMapping::add()
{
    const QByteArray port = QByteArray::number(m_port);
    const QByteArray lease = QByteArray::number(m_lease);
    return UPNP_AddPortMapping(m_urls->controlURL, m_data->first.servicetype, port.constData(),
                               port.constData(), m_lanAddress.constData(), kDescription, "TCP", nullptr,
                               lease.constData()) == UPNPCOMMAND_SUCCESS;
}

bool UpnpMapping::renew()
{
    return m_mapped && add();
}

void UpnpMapping::remove()
{
    if (!m_mapped)
        return;
    m_mapped = false;
    const QByteArray port = QByteArray::number(m_port);
    UPNP_DeletePortMapping(m_urls->controlURL, m_data->first.servicetype, port.constData(), "TCP", nullptr);
}

} // namespace gnutella
