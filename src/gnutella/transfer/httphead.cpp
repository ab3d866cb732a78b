// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/httphead.h"

#include "gnutella/protocol/base32.h"

#include <QList>
#include <algorithm>

namespace gnutella {

namespace {
// The longest THEX path accepted, in bytes.
constexpr qsizetype kLongestThexPath = 512;
constexpr qsizetype kSha1Base32 = 32; // characters of a 20-byte digest
constexpr QByteArrayView kSha1Prefix = "urn:sha1:";
// A bitprint is the SHA-1's base32, a dot and the Tiger root's.
constexpr QByteArrayView kBitprintPrefix = "urn:bitprint:";
// 72 characters: the 32 of the SHA-1, the dot, and 39 for the 24-byte Tiger root (192 bits at 5
// bits per character).
constexpr qsizetype kBitprintBase32 = kSha1Base32 + 1 + 39;

// The base32 of the SHA-1 an item names, or empty.
QByteArray sha1Base32Of(const QByteArray& item)
{
    // The prefix is matched on a lower-case copy, so "URN:SHA1:" is accepted, but the code itself
    // is cut from the item as given. For example, "urn:sha1:" plus 32 characters makes 41 in all.
    const QByteArray lower = item.toLower();
    QByteArray code;
    if (lower.startsWith(kSha1Prefix) && item.size() == kSha1Prefix.size() + kSha1Base32)
        code = item.mid(kSha1Prefix.size());
    else if (lower.startsWith(kBitprintPrefix) && item.size() == kBitprintPrefix.size() + kBitprintBase32 &&
             item[kBitprintPrefix.size() + kSha1Base32] == '.')
        code = item.mid(kBitprintPrefix.size(), kSha1Base32);
    code = code.toUpper();
    // The code is kept only when it decodes as base32. It is upper-cased first, so lower-case
    // input is accepted.
    return Base32Decode(code) ? code : QByteArray();
}
} // namespace

QByteArray ParseThexUri(const QByteArray& value, const QByteArray& knownRoot)
{
    // Without a known root, nothing tells a true tree from a forged one.
    if (knownRoot.isEmpty() || value.isEmpty())
        return {};
    // A root after ';' must decode as base32 and equal knownRoot byte for byte, or the whole value
    // is refused.
    const qsizetype semicolon = value.indexOf(';');
    if (semicolon >= 0) {
        const auto root = Base32Decode(value.mid(semicolon + 1).trimmed().toUpper());
        if (!root || *root != knownRoot)
            return {};
    }
    const QByteArray path = (semicolon < 0 ? value : value.left(semicolon)).trimmed();
    if (!path.startsWith('/') || path.size() > kLongestThexPath)
        return {};
    // Refuses control bytes, spaces, DEL and any byte outside ASCII.
    for (const char c : path)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return {};
    return path;
}

std::optional<ByteRange> ParseRange(const QByteArray& value, int64_t size)
{
    const QByteArray text = value.trimmed().toLower();
    if (!text.startsWith("bytes=") || size <= 0)
        return std::nullopt;
    // Only the first range of a list is served.
    const QByteArray spec = text.mid(6).split(',').value(0).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    bool okFirst = false;
    bool okLast = false;
    const QByteArray a = spec.left(dash).trimmed();
    const QByteArray b = spec.mid(dash + 1).trimmed();
    ByteRange range;
    // Suffix form: "bytes=-500" of a 1000-byte file gives 500..999, and "bytes=-5000" is clamped
    // to 0..999.
    if (a.isEmpty()) {
        const int64_t suffix = b.toLongLong(&okLast);
        if (!okLast || suffix <= 0)
            return std::nullopt;
        range = {std::max<int64_t>(0, size - suffix), size - 1};
    } else {
        // "bytes=100-" runs to size-1. The last byte is clamped, so "bytes=0-9999" of a 1000-byte
        // file gives 0..999.
        range.first = a.toLongLong(&okFirst);
        range.last = b.isEmpty() ? size - 1 : b.toLongLong(&okLast);
        if (!okFirst || (!b.isEmpty() && !okLast) || range.first < 0)
            return std::nullopt;
        range.last = std::min(range.last, size - 1);
    }
    // For example, "bytes=1000-" of a 1000-byte file, or a reversed "bytes=9-3", yields nothing.
    if (range.first > range.last || range.first >= size)
        return std::nullopt;
    return range;
}

std::optional<ContentRange> ParseContentRange(const QByteArray& value)
{
    // "bytes a-b/total"
    const QByteArray text = value.trimmed().toLower();
    if (!text.startsWith("bytes"))
        return std::nullopt;
    const QByteArray spec = text.mid(5).trimmed();
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    // The dash must have digits before it and come before the slash. A total such as "*" fails
    // toLongLong below.
    if (dash <= 0 || slash <= dash)
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    ContentRange result;
    result.range.first = spec.left(dash).toLongLong(&ok1);
    result.range.last = spec.mid(dash + 1, slash - dash - 1).toLongLong(&ok2);
    result.total = spec.mid(slash + 1).toLongLong(&ok3);
    // "bytes 0-99/1000" gives 0..99 of 1000. The last byte must lie inside the total.
    if (!ok1 || !ok2 || !ok3 || result.range.first < 0 || result.range.first > result.range.last ||
        result.range.last >= result.total)
        return std::nullopt;
    return result;
}

QueuePlace ParseQueue(const QByteArray& value)
{
    QueuePlace place;
    // Items without '=', and negative or unreadable numbers, are skipped. A key given twice keeps
    // its last value.
    for (const QByteArray& item : value.split(',')) {
        const qsizetype equals = item.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = item.left(equals).trimmed().toLower();
        bool ok = false;
        const int number = item.mid(equals + 1).trimmed().toInt(&ok);
        if (!ok || number < 0)
            continue;
        if (key == "position")
            place.position = number;
        else if (key == "length")
            place.length = number;
        else if (key == "pollmin")
            place.pollMinSeconds = number;
        else if (key == "pollmax")
            place.pollMaxSeconds = number;
    }
    // "pollMin=150" alone leaves the default pollMax of 120, which is raised here to 150.
    place.pollMaxSeconds = std::max(place.pollMaxSeconds, place.pollMinSeconds);
    return place;
}

QList<QByteArray> ParseSha1Urns(const QByteArray& value)
{
    QList<QByteArray> urns;
    for (const QByteArray& item : value.split(',')) {
        // Every urn is returned in one form, so a bitprint turns into the "urn:sha1:" urn of its
        // SHA-1 half.
        const QByteArray code = sha1Base32Of(item.trimmed());
        if (!code.isEmpty())
            urns << kSha1Prefix.toByteArray() + code;
    }
    return urns;
}

bool AsksTlsUpgrade(const HttpHead& request)
{
    // Splits a header on commas, then trims and lower-cases each item before testing it. "Upgrade:
    // TLS/1.0, HTTP/1.1" together with "Connection: keep-alive, Upgrade" is enough; either header
    // alone is not.
    const auto names = [&request](const char* header, const auto& matches) {
        const QList<QByteArray> items = request.header(header).split(',');
        return std::any_of(items.begin(), items.end(),
                           [&matches](const QByteArray& item) { return matches(item.trimmed().toLower()); });
    };
    return names(
               "Upgrade",
               [](const QByteArray& protocol) { return protocol == "tls" || protocol.startsWith("tls/"); }) &&
           names("Connection", [](const QByteArray& option) { return option == "upgrade"; });
}

} // namespace gnutella
