// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace gnutella {

// The TCP connect-back request, a vendor message (vendor "BEAR", selector 7, version 1) whose
// data is a port: the receiver connects to that port at the sender's address and writes
// ConnectBackGreeting, which tells a host that thinks itself firewalled that it is not.
struct ConnectBackRequest {
    uint16_t port = 0;

    // The vendor message's payload.
    QByteArray encode() const;
    // Nothing unless the payload is this vendor, selector and version with a port after them;
    // later versions keep the port first and are taken too.
    static std::optional<ConnectBackRequest> decode(const QByteArray& payload);
};

inline constexpr char ConnectBackGreeting[] = "\n\n";

} // namespace gnutella
