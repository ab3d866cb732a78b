// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace gnutella {

// The HTTP request that asks a push proxy to push its firewalled leaf on a downloader's behalf:
// "GET /gnutella/push-proxy?ServerId=<servent GUID in base32>&file=<index>" (or "guid=<32 hex
// digits>"), with an X-Node header naming the downloader's listening address.
struct ProxiedPush {
    QByteArray serventGuid; // 16 bytes
    uint32_t index = 0;     // 0 when the request names no file
    HostAddress node{0, 0};

    // The request's head, ended by its empty line.
    QByteArray encode() const;

    // Whether a connection's first bytes are such a request: NeedMore while they are still the
    // start of one.
    enum class Kind { NeedMore, Yes, No };
    static Kind recognise(const QByteArray& firstBytes);
    static constexpr qsizetype RecogniseBytes = 24;

    // Nothing when the head is not a GET or HEAD of a push-proxy path, names no 16-byte GUID,
    // gives a file that is not a number, or has no X-Node with a port.
    static std::optional<ProxiedPush> parse(const HandshakeBlock& head);
};

} // namespace gnutella
