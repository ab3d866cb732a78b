// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/upnpmapping.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

namespace gnutella {

namespace {
constexpr unsigned char kMulticastTtl = 2;
const char* const kDescription = "Tavrin";
} // namespace

UpnpMapping::UpnpMapping() : m_urls(std::make_unique<UPNPUrls>()), m_data(std::make_unique<IGDdatas>()) {}

UpnpMapping::~UpnpMapping()
{
    FreeUPNPUrls(m_urls.get()); // frees nothing while the URLs are still zeroed
}

bool UpnpMapping::map(quint16 port, int discoveryMs, quint32 leaseSeconds)
{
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
