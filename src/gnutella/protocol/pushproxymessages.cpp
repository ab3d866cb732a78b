#include "gnutella/protocol/pushproxymessages.h"

#include "gnutella/protocol/wire.h"

namespace gnutella {

namespace {
constexpr char kVendor[] = "LIME";
constexpr uint16_t kRequestSelector = 21;
constexpr uint16_t kAckSelector = 22;
constexpr uint16_t kRequestVersion = 2;
constexpr uint16_t kAckVersion = 2;
constexpr qsizetype kHeadBytes = 8; // vendor, selector, version

bool isKind(const QByteArray& payload, uint16_t selector)
{
    return payload.size() >= kHeadBytes && payload.startsWith(QByteArray(kVendor, 4)) &&
           little16(payload.constData() + 4) == selector;
}

QByteArray head(uint16_t selector, uint16_t version)
{
    QByteArray out(kVendor, 4);
    putLittle16(out, selector);
    putLittle16(out, version);
    return out;
}
} // namespace

QByteArray PushProxyRequest::encode()
{
    return head(kRequestSelector, kRequestVersion);
}

bool PushProxyRequest::matches(const QByteArray& payload)
{
    return isKind(payload, kRequestSelector);
}

QByteArray PushProxyAcknowledgement::encode() const
{
    QByteArray out = head(kAckSelector, kAckVersion);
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
    if (version == 1) {
        if (size < 6)
            return std::nullopt;
        ack.ip = big32(data);
        ack.port = little16(data + 4);
    } else {
        if (version == 0 || size < 2)
            return std::nullopt;
        ack.port = little16(data);
    }
    if (ack.port == 0)
        return std::nullopt;
    return ack;
}

} // namespace gnutella
