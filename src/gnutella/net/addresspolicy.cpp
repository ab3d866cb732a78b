// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/addresspolicy.h"

#include <QNetworkInterface>
#include <QUdpSocket>
#include <algorithm>

namespace gnutella {

namespace {

struct Range {
    uint32_t first;
    int bits;
    bool contains(uint32_t ip) const { return bits == 0 || (ip >> (32 - bits)) == (first >> (32 - bits)); }
};

constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

constexpr Range kNever[] = {{ip(0, 0, 0, 0), 8}, {ip(224, 0, 0, 0), 4}, {ip(240, 0, 0, 0), 4}};
// Loopback first, then the private, link-local and carrier-shared ranges.
constexpr Range kLocal[] = {{ip(127, 0, 0, 0), 8},    {ip(10, 0, 0, 0), 8},     {ip(172, 16, 0, 0), 12},
                            {ip(192, 168, 0, 0), 16}, {ip(169, 254, 0, 0), 16}, {ip(100, 64, 0, 0), 10}};

} // namespace

bool MayConnectOnPeersWord(const HostAddress& host, uint32_t ownAddress)
{
    if (host.port < 1024)
        return false;
    for (const Range& range : kNever)
        if (range.contains(host.ip))
            return false;
    for (const Range& range : kLocal)
        if (range.contains(host.ip))
            return range.contains(ownAddress);
    return true;
}

bool MayConnectToSource(const HostAddress& host)
{
    // A public address is allowed whatever our own; a local one from inside its range.
    if (MayConnectOnPeersWord(host, 0))
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(), [&](const QHostAddress& address) {
        return address.protocol() == QAbstractSocket::IPv4Protocol &&
               MayConnectOnPeersWord(host, address.toIPv4Address());
    });
}

bool IsPrivateAddress(uint32_t ip)
{
    return InSamePrivateRange(ip, ip);
}

bool IsPublicAddress(uint32_t ip)
{
    const auto holds = [ip](const Range& range) { return range.contains(ip); };
    return std::none_of(std::begin(kNever), std::end(kNever), holds) &&
           std::none_of(std::begin(kLocal), std::end(kLocal), holds);
}

bool InSamePrivateRange(uint32_t a, uint32_t b)
{
    return std::any_of(std::begin(kLocal) + 1, std::end(kLocal),
                       [&](const Range& range) { return range.contains(a) && range.contains(b); });
}

uint32_t LocalAddressFacing(uint32_t ip)
{
    // Connecting a datagram socket sends nothing; it only asks the routes for a source address.
    QUdpSocket probe;
    probe.connectToHost(QHostAddress(ip), 9);
    return probe.state() == QAbstractSocket::ConnectedState ? probe.localAddress().toIPv4Address() : 0;
}

bool TryDirectFirst(const HostAddress& host)
{
    // Most hosts that ask for a push name a public address: no routes are asked about those.
    return host.port != 0 && IsPrivateAddress(host.ip) && MayConnectToSource(host) &&
           InSamePrivateRange(host.ip, LocalAddressFacing(host.ip));
}

} // namespace gnutella
