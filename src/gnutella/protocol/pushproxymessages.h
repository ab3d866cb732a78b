// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace gnutella {

// A firewalled leaf asks an ultrapeer to be its push proxy with a vendor message (vendor
// "LIME", selector 21) that carries nothing: the message's GUID is the leaf's servent GUID, by
// which downloaders name it. The ultrapeer that accepts answers with an acknowledgement
// (selector 22) naming where it takes pushes: its IPv4 address then its port in both versions 1
// and 2, though some ultrapeers send version 2 with the port alone.
struct PushProxyRequest {
    static constexpr uint16_t HighestVersion = 2;

    // The vendor message's payload. Some ultrapeers answer only the version they list in their
    // Messages Supported.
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

    // The address then the port, six bytes, under the given version (1 or 2).
    QByteArray encode(uint16_t version = PushProxyRequest::HighestVersion) const;
    // Nothing unless the payload is this vendor and selector with an address and port (version 1
    // and later) or, from version 2 on, a port alone; a port of 0 is nothing.
    static std::optional<PushProxyAcknowledgement> decode(const QByteArray& payload);
};

} // namespace gnutella
