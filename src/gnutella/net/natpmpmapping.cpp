// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/natpmpmapping.h"

#include <arpa/inet.h>
#include <natpmp.h>
#include <sys/select.h>

#include <QElapsedTimer>

namespace gnutella {

struct NatPmpMapping::Session {
    natpmp_t natpmp{};
    bool open = false;

    // The answer to the request just sent, or NATPMP_TRYAGAIN when none came within waitMs.
    int answer(natpmpresp_t& response, int waitMs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            timeval timeout{};
            getnatpmprequesttimeout(&natpmp, &timeout);
            const qint64 left = waitMs - clock.elapsed();
            if (left <= 0)
                return NATPMP_TRYAGAIN;
            if (timeout.tv_sec * 1000 + timeout.tv_usec / 1000 > left)
                timeout = {time_t(left / 1000), suseconds_t(left % 1000 * 1000)};
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(natpmp.s, &readable);
            select(natpmp.s + 1, &readable, nullptr, nullptr, &timeout);
            const int result = readnatpmpresponseorretry(&natpmp, &response);
            if (result != NATPMP_TRYAGAIN)
                return result;
        }
    }
};

NatPmpMapping::NatPmpMapping(int waitMs) : m_session(std::make_unique<Session>()), m_waitMs(waitMs) {}

NatPmpMapping::~NatPmpMapping()
{
    if (m_session->open)
        closenatpmp(&m_session->natpmp);
}

bool NatPmpMapping::map(quint16 port, quint32 leaseSeconds)
{
    m_session->open = initnatpmp(&m_session->natpmp, 0, 0) == 0;
    if (!m_session->open || sendpublicaddressrequest(&m_session->natpmp) < 0)
        return false;
    natpmpresp_t response{};
    if (m_session->answer(response, m_waitMs) != 0 || response.type != NATPMP_RESPTYPE_PUBLICADDRESS)
        return false;
    m_external = QHostAddress(quint32(ntohl(response.pnu.publicaddress.addr.s_addr)));
    m_port = port;
    m_lease = leaseSeconds;
    m_mapped = request(leaseSeconds);
    return m_mapped;
}

bool NatPmpMapping::request(quint32 leaseSeconds)
{
    // The gateway may give another public port than the one asked for; it says which.
    const quint16 wanted = m_externalPort ? m_externalPort : m_port;
    if (sendnewportmappingrequest(&m_session->natpmp, NATPMP_PROTOCOL_TCP, m_port, wanted, leaseSeconds) < 0)
        return false;
    natpmpresp_t response{};
    if (m_session->answer(response, m_waitMs) != 0 || response.type != NATPMP_RESPTYPE_TCPPORTMAPPING)
        return false;
    m_externalPort = response.pnu.newportmapping.mappedpublicport;
    return true;
}

bool NatPmpMapping::renew()
{
    return m_mapped && request(m_lease);
}

void NatPmpMapping::remove()
{
    if (!m_mapped)
        return;
    m_mapped = false;
    request(0); // a lifetime of 0 deletes the mapping
}

} // namespace gnutella
