// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/externaladdress.h"

#include "gnutella/net/addresspolicy.h"

namespace gnutella {

namespace {
bool inRange(uint32_t ip, uint32_t network, int bits)
{
    return (ip >> (32 - bits)) == (network >> (32 - bits));
}
} // namespace

bool ExternalAddress::isPrivate(uint32_t ip)
{
    return IsPrivateAddress(ip);
}

bool ExternalAddress::isPublic(uint32_t ip)
{
    return IsPublicAddress(ip);
}

void ExternalAddress::reportedBy(uint32_t peerIp, uint32_t seenIp)
{
    // Reports of unroutable addresses say nothing about the outside.
    if (seenIp == 0 || inRange(seenIp, 0x7F000000, 8) || isPrivate(seenIp))
        return;
    if (!m_reports.contains(peerIp) && m_reports.size() >= MostReports)
        m_reports.erase(m_reports.begin());
    m_reports.insert(peerIp, seenIp);
    QHash<uint32_t, int> votes;
    int best = 0;
    for (uint32_t seen : std::as_const(m_reports)) {
        const int count = ++votes[seen];
        if (count > best) {
            best = count;
            if (count >= Agreement)
                m_agreed = seen;
        }
    }
}

void ExternalAddress::setMapped(uint32_t ip, quint16 port)
{
    m_mapped = ip;
    m_mappedPort = port;
}

void ExternalAddress::clearMapped()
{
    m_mapped = 0;
    m_mappedPort = 0;
}

uint32_t ExternalAddress::address() const
{
    return m_mapped ? m_mapped : m_agreed;
}

bool ExternalAddress::firewalled(uint32_t listenIp, quint16 listenPort) const
{
    if (listenPort == 0)
        return true;
    if (m_reachable || m_mappedPort)
        return false;
    // Bound to every interface, we cannot tell which one the outside would reach: behind a
    // router until shown otherwise.
    return listenIp == 0 || isPrivate(listenIp);
}

uint32_t ExternalAddress::addressFor(uint32_t listenIp, uint32_t linkIp) const
{
    if (const uint32_t outside = address())
        return outside;
    return listenIp != 0 ? listenIp : linkIp;
}

bool ExternalAddress::needsPush(uint32_t namedIp, uint32_t listenIp, quint16 listenPort) const
{
    return firewalled(listenIp, listenPort) || namedIp == 0 || isPrivate(namedIp);
}

} // namespace gnutella
