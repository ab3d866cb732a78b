// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/vendormessage.h"

#include "gnutella/protocol/wire.h"

#include <algorithm>

namespace gnutella {

namespace {
constexpr int kHead = 8;
constexpr int kKindBytes = 8;
const QByteArray kNone("\0\0\0\0", 4);
const QByteArray kQueryStatusVendor("BEAR");
constexpr uint16_t kSupportedSelector = 0;
constexpr uint16_t kStatusRequest = 11;
constexpr uint16_t kStatusResponse = 12;
} // namespace

QByteArray VendorMessage::encode() const
{
    QByteArray out = vendor.leftJustified(4, '\0', true);
    putLittle16(out, selector);
    putLittle16(out, version);
    return out + data;
}

std::optional<VendorMessage> VendorMessage::decode(const QByteArray& payload)
{
    if (payload.size() < kHead)
        return std::nullopt;
    const char* b = payload.constData();
    return VendorMessage{payload.left(4), little16(b + 4), little16(b + 6), payload.mid(kHead)};
}

VendorMessage VendorMessage::supported(const QList<Kind>& kinds)
{
    VendorMessage message{kNone, kSupportedSelector, 0, {}};
    const auto count = std::min<qsizetype>(kinds.size(), MaxKinds);
    putLittle16(message.data, uint16_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        message.data += kinds[i].vendor.leftJustified(4, '\0', true);
        putLittle16(message.data, kinds[i].selector);
        putLittle16(message.data, kinds[i].version);
    }
    return message;
}

std::optional<QList<VendorMessage::Kind>> VendorMessage::supportedKinds() const
{
    if (vendor != kNone || selector != kSupportedSelector || data.size() < 2)
        return std::nullopt;
    const int count = little16(data.constData());
    if (count > MaxKinds || data.size() < 2 + qsizetype(count) * kKindBytes)
        return std::nullopt;
    QList<Kind> kinds;
    kinds.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char* at = data.constData() + 2 + i * kKindBytes;
        kinds.append({QByteArray(at, 4), little16(at + 4), little16(at + 6)});
    }
    return kinds;
}

VendorMessage VendorMessage::queryStatusRequest()
{
    return {kQueryStatusVendor, kStatusRequest, 1, {}};
}

VendorMessage VendorMessage::queryStatusResponse(int resultsKept)
{
    VendorMessage message{kQueryStatusVendor, kStatusResponse, 1, {}};
    putLittle16(message.data, uint16_t(std::clamp(resultsKept, 0, int(StopQuery))));
    return message;
}

bool VendorMessage::isQueryStatusRequest() const
{
    return is(kQueryStatusVendor, kStatusRequest);
}

std::optional<uint16_t> VendorMessage::queryStatus() const
{
    if (!is(kQueryStatusVendor, kStatusResponse) || data.size() < 2)
        return std::nullopt;
    return little16(data.constData());
}

QList<VendorMessage::Kind> VendorMessage::understood()
{
    return {{kNone, kSupportedSelector, 0},
            {kQueryStatusVendor, kStatusRequest, 1},
            {kQueryStatusVendor, kStatusResponse, 1},
            {"BEAR", 7, 1},  // connect-back: answered at once
            {"LIME", 21, 2}, // push proxy request and acknowledgement
            {"LIME", 22, 2},
            {"GTKG", 21, 1}}; // a leaf's push proxy cancelled
}

} // namespace gnutella
