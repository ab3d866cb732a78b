// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/proxiedpush.h"

#include "gnutella/protocol/base32.h"

#include <array>
#include <cctype>

namespace gnutella {

namespace {
constexpr qsizetype kGuidBytes = 16;
const std::array<QByteArray, 4> kStarts{"get /gnutella/push-proxy", "head /gnutella/push-proxy",
                                        "get /gnet/push-proxy", "head /gnet/push-proxy"};

std::optional<QByteArray> guidFromHex(const QByteArray& text)
{
    if (text.size() != 2 * kGuidBytes)
        return std::nullopt;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(text);
}

std::optional<QByteArray> guidFromBase32(QByteArray text)
{
    while (text.endsWith('='))
        text.chop(1);
    // 16 bytes take 26 letters, the last holding two bits of padding.
    if (text.size() != 26)
        return std::nullopt;
    const auto guid = Base32Decode(text);
    if (!guid || guid->size() != kGuidBytes)
        return std::nullopt;
    return guid;
}
} // namespace

QByteArray ProxiedPush::encode() const
{
    QByteArray out = "GET /gnutella/push-proxy?ServerId=" + Base32Encode(serventGuid);
    if (index != 0)
        out += "&file=" + QByteArray::number(index);
    out += " HTTP/1.1\r\nX-Node: " + node.text().toLatin1() + "\r\nContent-Length: 0\r\n\r\n";
    return out;
}

ProxiedPush::Kind ProxiedPush::recognise(const QByteArray& firstBytes)
{
    const QByteArray seen = firstBytes.left(RecogniseBytes).toLower();
    bool maybe = false;
    for (const QByteArray& start : kStarts) {
        if (seen.startsWith(start))
            return Kind::Yes;
        maybe = maybe || start.startsWith(seen);
    }
    return maybe ? Kind::NeedMore : Kind::No;
}

std::optional<ProxiedPush> ProxiedPush::parse(const HandshakeBlock& head)
{
    const QList<QByteArray> parts = head.startLine.split(' ');
    if (parts.size() != 3 || (parts[0] != "GET" && parts[0] != "HEAD") || !parts[2].startsWith("HTTP/"))
        return std::nullopt;
    const QByteArray& target = parts[1];
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = target.left(mark).toLower();
    if (mark < 0 || (path != "/gnutella/push-proxy" && path != "/gnet/push-proxy"))
        return std::nullopt;
    ProxiedPush push;
    for (const QByteArray& pair : target.mid(mark + 1).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = pair.left(equals).toLower();
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        if (name == "serverid" || name == "guid") {
            const auto guid = name == "guid" ? guidFromHex(value) : guidFromBase32(value);
            if (!guid || (!push.serventGuid.isEmpty() && push.serventGuid != *guid))
                return std::nullopt;
            push.serventGuid = *guid;
        } else if (name == "file") {
            bool ok = false;
            push.index = value.toUInt(&ok);
            if (!ok)
                return std::nullopt;
        }
    }
    const QByteArray node = head.header("X-Node").split(',').value(0).trimmed();
    const auto address = ParseHostAddress(node);
    if (push.serventGuid.size() != kGuidBytes || !address || !node.contains(':'))
        return std::nullopt;
    push.node = *address;
    return push;
}

} // namespace gnutella
