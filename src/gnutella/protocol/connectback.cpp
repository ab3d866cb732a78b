// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/connectback.h"

#include "gnutella/protocol/wire.h"

namespace gnutella {

namespace {
constexpr char kVendor[] = "BEAR";
constexpr uint16_t kSelector = 7;
constexpr uint16_t kVersion = 1;
constexpr qsizetype kHeadBytes = 8; // vendor, selector, version
} // namespace

QByteArray ConnectBackRequest::encode() const
{
    QByteArray out(kVendor, 4);
    putLittle16(out, kSelector);
    putLittle16(out, kVersion);
    putLittle16(out, port);
    return out;
}

std::optional<ConnectBackRequest> ConnectBackRequest::decode(const QByteArray& payload)
{
    if (payload.size() < kHeadBytes + 2 || !payload.startsWith(QByteArray(kVendor, 4)) ||
        little16(payload.constData() + 4) != kSelector || little16(payload.constData() + 6) < kVersion)
        return std::nullopt;
    ConnectBackRequest request;
    request.port = little16(payload.constData() + kHeadBytes);
    if (request.port == 0)
        return std::nullopt;
    return request;
}

} // namespace gnutella
