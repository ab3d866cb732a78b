// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/audioxml.h"
#include "gnutella/protocol/handshake.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace gnutella {

// One file of a query hit.
struct HitResult {
    uint32_t index = 0;
    uint32_t size = 0;
    QString name; // shown as text only: never a path
    QByteArray sha1Urn; // "urn:sha1:<base32>", or empty when the hit names none
    QByteArray tigerRoot = {}; // the 24-byte root of the file's Tiger tree, or empty when not given
    AudioInfo audio = {};      // from the hit's XML metadata, when it has any
};

// A query hit: the responder's address and speed, its files, the trailer's vendor code and
// flags, and the responder's servent GUID.
struct QueryHitPayload {
    uint16_t port = 0;
    uint32_t ip = 0;
    uint32_t speed = 0;
    std::vector<HitResult> results;
    QByteArray vendor;     // 4 letters, or empty without a trailer
    bool needsPush = false; // the responder is firewalled
    bool busy = false;
    QByteArray serventGuid; // 16 bytes
    // The push proxies of a firewalled responder (GGEP "PUSH" in the trailer's private area):
    // ultrapeers that push it on a downloader's HTTP request.
    std::vector<HostAddress> pushProxies;
    // The responder's listening port takes TLS (GGEP "TLS" in the trailer's private area).
    bool tls = false;
    // For a query that says it reads GGEP "H": each SHA-1 goes only there, not also as text.
    bool binaryHashesOnly = false;

    QByteArray encode() const;
    // Nothing when the records do not fit the payload exactly as their count says.
    static std::optional<QueryHitPayload> decode(const QByteArray& payload);

    static constexpr int MaxNameBytes = 1024;
    // A hit with metadata stays this short, well below what peers take of one message.
    static constexpr int MaxXmlHitBytes = 48 * 1024;
    static constexpr size_t MaxPushProxies = 4;
};

} // namespace gnutella
