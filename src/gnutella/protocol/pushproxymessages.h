// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace gnutella {

// A firewalled leaf asks an ultrapeer to be its push proxy with a vendor message (vendor
// "LIME", selector 21) that carries nothing: the message's GUID is the leaf's servent GUID, by
// which downloaders name it. The ultrapeer that accepts answers with an acknowledgement
// (selector 22) naming where it takes pushes. Leaves read the answer by its own version:
// version 1 holds the port alone (2 bytes), version 2 the IPv4 address then the port (6 bytes).
struct PushProxyRequest {
    static constexpr uint16_t HighestVersion = 2;

    // The vendor message's payload. Some ultrapeers answer only the one version they list in
    // their Messages Supported.
    static QByteArray encode(uint16_t version = HighestVersion);
    // Whether the payload is this vendor and selector (any version).
    static bool matches(const QByteArray& payload);
    // The version of a request payload, 0 when it is none.
    static uint16_t versionOf(const QByteArray& payload);
    // From a Messages Supported payload, the highest request version it lists that we speak;
    // nothing when the payload is no such list or lists none.
    static std::optional<uint16_t> versionListed(const QByteArray& payload);
};

struct PushProxyAcknowledgement {
    uint32_t ip = 0; // 0 when the answer gave only a port
    uint16_t port = 0;

    // Version 2, the address then the port: the answer to a request of any version, since a
    // leaf that reads a version-1 answer takes its first two bytes for the port.
    QByteArray encode() const;
    // Nothing unless the payload is this vendor and selector, of version 1 or later, with at
    // least a port. Six bytes or more are the address then the port, whatever the version says
    // (some ultrapeers sent them as version 1); fewer are the port alone. A port of 0 is nothing.
    static std::optional<PushProxyAcknowledgement> decode(const QByteArray& payload);
};

// A leaf that no longer wants an ultrapeer as its push proxy says so with a vendor message
// (vendor "GTKG", selector 21) that carries nothing.
struct PushProxyCancel {
    static QByteArray encode();
    // Whether the payload is this vendor and selector (any version).
    static bool matches(const QByteArray& payload);
};

} // namespace gnutella
