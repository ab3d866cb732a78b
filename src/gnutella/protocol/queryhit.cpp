// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/queryhit.h"

#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/ggep.h"
#include "gnutella/protocol/wire.h"

namespace gnutella {

namespace {

constexpr int kHead = 11;
constexpr int kGuid = 16;

constexpr qsizetype kSha1Bytes = 20;
constexpr qsizetype kTigerBytes = 24;
// GGEP "H" types: the SHA-1 alone, or the SHA-1 followed by the Tiger tree root.
constexpr char kHashSha1 = 1;
constexpr char kHashBitprint = 2;

// Reads a GGEP "H" binary hash into the result; false when it is not one we know.
bool readBinaryHash(const QByteArray& data, HitResult& result)
{
    if (data.size() < 1 + kSha1Bytes || (data[0] != kHashSha1 && data[0] != kHashBitprint))
        return false;
    result.sha1Urn = "urn:sha1:" + Base32Encode(data.mid(1, kSha1Bytes));
    if (data[0] == kHashBitprint && data.size() >= 1 + kSha1Bytes + kTigerBytes)
        result.tigerRoot = data.mid(1 + kSha1Bytes, kTigerBytes);
    return true;
}

// Reads a text URN part: "urn:sha1:<32 base32>" or "urn:bitprint:<32 base32>.<39 base32>".
bool readTextUrn(const QByteArray& part, HitResult& result)
{
    const QByteArray lower = part.left(13).toLower();
    if (lower.startsWith("urn:sha1:") && part.size() >= 9 + 32) {
        const QByteArray code = part.mid(9, 32).toUpper();
        if (!Base32Decode(code))
            return false;
        result.sha1Urn = "urn:sha1:" + code;
        return true;
    }
    if (lower == "urn:bitprint:" && part.size() >= 13 + 32 + 1 + 39 && part[13 + 32] == '.') {
        const QByteArray code = part.mid(13, 32).toUpper();
        const auto tiger = Base32Decode(part.mid(13 + 33, 39).toUpper());
        if (!Base32Decode(code) || !tiger || tiger->size() != kTigerBytes)
            return false;
        result.sha1Urn = "urn:sha1:" + code;
        result.tigerRoot = *tiger;
        return true;
    }
    return false;
}

constexpr qsizetype kProxyBytes = 6; // IPv4, then the port (little-endian)
constexpr char kFlagGgep = 0x20;

// The trailer's GGEP block: the responder's push proxies ("PUSH") and whether it takes TLS.
void readTrailerGgep(const char* bytes, qsizetype size, QueryHitPayload& hit)
{
    const auto block = ParseGgep(bytes, size);
    if (!block)
        return;
    for (const GgepExtension& e : *block) {
        if (e.id == "TLS")
            hit.tls = true;
        if (e.id != "PUSH")
            continue;
        for (qsizetype at = 0; at + kProxyBytes <= e.data.size(); at += kProxyBytes) {
            const HostAddress proxy{big32(e.data.constData() + at), little16(e.data.constData() + at + 4)};
            if (proxy.ip != 0 && proxy.port != 0 && hit.pushProxies.size() < QueryHitPayload::MaxPushProxies)
                hit.pushProxies.push_back(proxy);
        }
    }
}

// Takes what one hash part found: the first SHA-1 names the file; a Tiger root counts when it
// came with that same SHA-1.
void merge(const HitResult& found, HitResult& result)
{
    if (result.sha1Urn.isEmpty())
        result.sha1Urn = found.sha1Urn;
    if (result.tigerRoot.isEmpty() && found.sha1Urn == result.sha1Urn)
        result.tigerRoot = found.tigerRoot;
}

// The hashes of a record's extension area: text URN parts and GGEP "H" binary hashes,
// separated by 0x1C.
void readHashes(const QByteArray& area, HitResult& result)
{
    qsizetype at = 0;
    while (at < area.size() && (result.sha1Urn.isEmpty() || result.tigerRoot.isEmpty())) {
        HitResult found;
        if (static_cast<unsigned char>(area[at]) == 0xC3) {
            qsizetype used = 0;
            const auto block = ParseGgep(area.constData() + at, area.size() - at, &used);
            if (!block)
                return;
            for (const GgepExtension& e : *block)
                if (e.id == "H" && readBinaryHash(e.data, found))
                    merge(found, result);
            at += used;
            // A block may be followed by the separator before the next part.
            if (at < area.size() && area[at] == '\x1C')
                ++at;
            continue;
        }
        qsizetype next = area.indexOf('\x1C', at);
        if (next < 0)
            next = area.size();
        if (readTextUrn(area.mid(at, next - at), found))
            merge(found, result);
        at = next + 1;
    }
}

} // namespace

std::optional<QueryHitPayload> QueryHitPayload::decode(const QByteArray& payload)
{
    if (payload.size() < kHead + kGuid)
        return std::nullopt;
    const char* b = payload.constData();
    QueryHitPayload hit;
    const int count = static_cast<unsigned char>(b[0]);
    hit.port = little16(b + 1);
    hit.ip = big32(b + 3);
    hit.speed = little32(b + 7);
    const qsizetype end = payload.size() - kGuid;
    qsizetype at = kHead;
    hit.results.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        if (at + 8 > end)
            return std::nullopt;
        HitResult result;
        result.index = little32(b + at);
        result.size = little32(b + at + 4);
        at += 8;
        const qsizetype nameEnd = payload.indexOf('\0', at);
        if (nameEnd < 0 || nameEnd >= end || nameEnd - at > MaxNameBytes)
            return std::nullopt;
        result.name = QString::fromUtf8(b + at, nameEnd - at);
        at = nameEnd + 1;
        // The extension area ends at the next NUL; GGEP blocks in it hold no NUL (COBS).
        const qsizetype areaEnd = payload.indexOf('\0', at);
        if (areaEnd < 0 || areaEnd >= end)
            return std::nullopt;
        readHashes(payload.mid(at, areaEnd - at), result);
        at = areaEnd + 1;
        hit.results.push_back(std::move(result));
    }
    // Whatever lies between the records and the GUID is the trailer.
    if (end - at >= 5) {
        hit.vendor = payload.mid(at, 4);
        const int openSize = static_cast<unsigned char>(b[at + 4]);
        if (openSize >= 2 && at + 5 + 2 <= end) {
            const auto flagsA = static_cast<unsigned char>(b[at + 5]);
            const auto flagsB = static_cast<unsigned char>(b[at + 6]);
            hit.needsPush = (flagsA & 0x01) && (flagsB & 0x01);
            hit.busy = (flagsA & 0x04) && (flagsB & 0x04);
        }
        // The private area after the open data may begin with a GGEP block; with four bytes of
        // open data the last two give the size of the XML block that ends it.
        const qsizetype privateArea = at + 5 + openSize;
        qsizetype xmlSize = 0;
        if (openSize >= 4 && privateArea <= end) {
            xmlSize = little16(b + at + 7);
            if (xmlSize > end - privateArea)
                xmlSize = 0;
            if (xmlSize > 0)
                for (auto& [index, info] : AudioXml::read(payload.mid(end - xmlSize, xmlSize)))
                    if (size_t(index) < hit.results.size())
                        hit.results[size_t(index)].audio = info;
        }
        if (privateArea < end - xmlSize && static_cast<unsigned char>(b[privateArea]) == 0xC3)
            readTrailerGgep(b + privateArea, end - xmlSize - privateArea, hit);
    }
    hit.serventGuid = payload.right(kGuid);
    return hit;
}

QByteArray QueryHitPayload::encode() const
{
    QByteArray out;
    out.append(char(std::min<size_t>(results.size(), 255)));
    putLittle16(out, port);
    putBig32(out, ip);
    putLittle32(out, speed);
    for (size_t i = 0; i < results.size() && i < 255; ++i) {
        const HitResult& r = results[i];
        putLittle32(out, r.index);
        putLittle32(out, r.size);
        out.append(r.name.toUtf8().left(MaxNameBytes).replace('\0', ' '));
        out.append('\0');
        // With the Tiger root, the hashes go again as GGEP "H" of type 2, as servents of today
        // read them; to a reader of GGEP "H", only there.
        const auto sha1 = Base32Decode(r.sha1Urn.mid(9));
        const bool binary = sha1 && sha1->size() == kSha1Bytes && r.sha1Urn.startsWith("urn:sha1:");
        const bool withRoot = binary && r.tigerRoot.size() == kTigerBytes;
        if (binary && binaryHashesOnly)
            out +=
                EncodeGgep({{"H", withRoot ? kHashBitprint + *sha1 + r.tigerRoot : kHashSha1 + *sha1}}, true);
        else {
            out.append(r.sha1Urn);
            if (withRoot)
                out += '\x1C' + EncodeGgep({{"H", kHashBitprint + *sha1 + r.tigerRoot}}, true);
        }
        out.append('\0');
    }
    if (!vendor.isEmpty()) {
        std::map<int, AudioInfo> audio;
        for (size_t i = 0; i < results.size() && i < 255; ++i)
            if (results[i].audio.known())
                audio.emplace(int(i), results[i].audio);
        QByteArray xml = AudioXml::write(audio);
        // The metadata is a courtesy: a hit it would make too long for peers goes without it.
        if (out.size() + 9 + xml.size() + kGuid > MaxXmlHitBytes)
            xml.clear();
        out.append(vendor.leftJustified(4, ' ', true));
        out.append(xml.isEmpty() ? '\x02' : '\x04');
        QByteArray proxies;
        for (size_t i = 0; i < pushProxies.size() && i < MaxPushProxies; ++i) {
            putBig32(proxies, pushProxies[i].ip);
            putLittle16(proxies, pushProxies[i].port);
        }
        std::vector<GgepExtension> extensions;
        if (!proxies.isEmpty())
            extensions.push_back({"PUSH", proxies});
        if (tls)
            extensions.push_back({"TLS", {}});
        const char ggep = extensions.empty() ? 0 : kFlagGgep;
        // Every flag is meaningful: push in byte A, busy and the GGEP block in byte B.
        out.append(char(0x3C | (needsPush ? 0x01 : 0)));
        out.append(char(0x01 | (busy ? 0x04 : 0) | ggep));
        if (!xml.isEmpty())
            putLittle16(out, uint16_t(xml.size()));
        if (ggep)
            out.append(EncodeGgep(extensions));
        out.append(xml);
    }
    out.append(serventGuid.leftJustified(kGuid, '\0', true));
    return out;
}

} // namespace gnutella
