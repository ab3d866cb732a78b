// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QtGlobal>

#include <cstdint>

namespace gnutella {

// What hosts outside see of us. The address comes from the router when it mapped our port, or
// else from what peers say in their handshakes (Remote-IP), believed once several peers agree:
// one peer's word alone could send our pushes and hits anywhere. Whether hosts can connect to us
// is learnt from a connection that only an outside host could have made (a connect-back, or any
// connection to our listening port from a public address).
class ExternalAddress final {
public:
    static constexpr int Agreement = 2; // peers that must name the same address
    static constexpr int MostReports = 32;

    // peerIp says it sees us as seenIp (both host order). One report counts per peer address.
    void reportedBy(uint32_t peerIp, uint32_t seenIp);
    void setMapped(uint32_t ip, quint16 port);
    void clearMapped();
    // A host reached our listening port from outside.
    void confirmReachable() { m_reachable = true; }
    bool confirmedReachable() const { return m_reachable; }

    // Our address as the outside sees it, 0 while unknown.
    uint32_t address() const;
    quint16 mappedPort() const { return m_mappedPort; }
    // Whether hosts outside cannot connect to us, given the address we listen on (0.0.0.0 for
    // any; 0 port when not listening). Loopback and public addresses are reachable as they are;
    // a private address only through a mapping or once a connect-back has come through.
    bool firewalled(uint32_t listenIp, quint16 listenPort) const;

    // The address to name ourselves by on a link whose own end is linkIp: the outside address
    // when known, else the one we listen on, else the link's end, never 0.0.0.0.
    uint32_t addressFor(uint32_t listenIp, uint32_t linkIp) const;
    // Whether hosts reach us at namedIp only by a push: servents drop a hit that names an
    // unspecified or private address without asking for one.
    bool needsPush(uint32_t namedIp, uint32_t listenIp, quint16 listenPort) const;

    static bool isPrivate(uint32_t ip);
    // Neither private, carrier-shared nor link-local, nor loopback, unspecified, multicast or
    // reserved: an address only a host outside every local network has.
    static bool isPublic(uint32_t ip);

private:
    QHash<uint32_t, uint32_t> m_reports; // peer → the address it sees
    uint32_t m_agreed = 0;
    uint32_t m_mapped = 0;
    quint16 m_mappedPort = 0;
    bool m_reachable = false;
};

} // namespace gnutella
