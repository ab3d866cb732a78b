// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/pushproxymessages.h"

#include "gnutella/protocol/vendormessage.h"
#include "gnutella/protocol/wire.h"

#include <algorithm>

namespace gnutella {

namespace {
constexpr char kVendor[] = "LIME";
constexpr char kCancelVendor[] = "GTKG";
constexpr uint16_t kRequestSelector = 21;
constexpr uint16_t kAckSelector = 22;
constexpr uint16_t kCancelSelector = 21;
constexpr uint16_t kAckVersion = 2;
constexpr qsizetype kHeadBytes = 8; // vendor, selector, version
constexpr qsizetype kAddressAndPort = 6;

bool isKind(const QByteArray& payload, uint16_t selector, const char* vendor = kVendor)
{
    return payload.size() >= kHeadBytes && payload.startsWith(QByteArray(vendor, 4)) &&
           little16(payload.constData() + 4) == selector;
}

QByteArray head(uint16_t selector, uint16_t version, const char* vendor = kVendor)
{
    QByteArray out(vendor, 4);
    putLittle16(out, selector);
    putLittle16(out, version);
    return out;
}
} // namespace

QByteArray PushProxyRequest::encode(uint16_t version)
{
    return head(kRequestSelector, version);
}

bool PushProxyRequest::matches(const QByteArray& payload)
{
    return isKind(payload, kRequestSelector);
}

uint16_t PushProxyRequest::versionOf(const QByteArray& payload)
{
    return matches(payload) ? little16(payload.constData() + 6) : 0;
}

std::optional<uint16_t> PushProxyRequest::versionListed(const QByteArray& payload)
{
    const auto message = VendorMessage::decode(payload);
    const auto kinds = message ? message->supportedKinds() : std::nullopt;
    if (!kinds)
        return std::nullopt;
    uint16_t best = 0;
    for (const VendorMessage::Kind& kind : *kinds)
        if (kind.vendor == kVendor && kind.selector == kRequestSelector && kind.version <= HighestVersion)
            best = std::max(best, kind.version);
    return best != 0 ? std::optional(best) : std::nullopt;
}

QByteArray PushProxyAcknowledgement::encode() const
{
    QByteArray out = head(kAckSelector, kAckVersion);
    putBig32(out, ip);
    putLittle16(out, port);
    return out;
}

std::optional<PushProxyAcknowledgement> PushProxyAcknowledgement::decode(const QByteArray& payload)
{
    if (!isKind(payload, kAckSelector))
        return std::nullopt;
    const uint16_t version = little16(payload.constData() + 6);
    const char* data = payload.constData() + kHeadBytes;
    const qsizetype size = payload.size() - kHeadBytes;
    PushProxyAcknowledgement ack;
    if (version == 0 || size < 2)
        return std::nullopt;
    if (size >= kAddressAndPort) {
        ack.ip = big32(data);
        ack.port = little16(data + 4);
    } else {
        ack.port = little16(data);
    }
    if (ack.port == 0)
        return std::nullopt;
    return ack;
}

QByteArray PushProxyCancel::encode()
{
    return head(kCancelSelector, 1, kCancelVendor);
}

bool PushProxyCancel::matches(const QByteArray& payload)
{
    return isKind(payload, kCancelSelector, kCancelVendor);
}

} // namespace gnutella
