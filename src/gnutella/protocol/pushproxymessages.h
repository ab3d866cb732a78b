#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace gnutella {

// A firewalled leaf asks an ultrapeer to be its push proxy with a vendor message (vendor
// "LIME", selector 21) that carries nothing: the message's GUID is the leaf's servent GUID, by
// which downloaders name it. The ultrapeer that accepts answers with an acknowledgement
// (selector 22): version 2 holds its listening port, version 1 its address and port.
struct PushProxyRequest {
    // The vendor message's payload.
    static QByteArray encode();
    // Whether the payload is this vendor and selector (any version).
    static bool matches(const QByteArray& payload);
};

struct PushProxyAcknowledgement {
    uint32_t ip = 0; // 0 when the answer gave only a port
    uint16_t port = 0;

    // Version 2: the port alone, as the leaf knows where it reached us.
    QByteArray encode() const;
    // Nothing unless the payload is this vendor and selector with a port (version 2 and later)
    // or an address and port (version 1); a port of 0 is nothing.
    static std::optional<PushProxyAcknowledgement> decode(const QByteArray& payload);
};

} // namespace gnutella
