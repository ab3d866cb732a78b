// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>

#include <memory>

namespace gnutella {

// One TCP port mapped by NAT-PMP (or PCP, which answers NAT-PMP requests) on the default
// gateway. Each request waits at most waitMs for its answer, retrying as the protocol does.
class NatPmpMapping final {
public:
    explicit NatPmpMapping(int waitMs);
    ~NatPmpMapping();
    NatPmpMapping(const NatPmpMapping&) = delete;
    NatPmpMapping& operator=(const NatPmpMapping&) = delete;

    bool map(quint16 port, quint32 leaseSeconds);
    bool renew();
    void remove();

    QHostAddress externalAddress() const { return m_external; }
    quint16 externalPort() const { return m_externalPort; }

private:
    struct Session;
    bool request(quint32 leaseSeconds);

    std::unique_ptr<Session> m_session;
    int m_waitMs;
    QHostAddress m_external;
    quint16 m_port = 0;
    quint16 m_externalPort = 0;
    quint32 m_lease = 0;
    bool m_mapped = false;
};

} // namespace gnutella
