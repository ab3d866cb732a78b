// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A file's SHA-1 written as "urn:sha1:" and its 20 bytes in base32 (RFC 4648: A-Z, 2-7, no
// padding), the way hits, queries and magnet links name a file.
namespace Sha1Urn {

inline constexpr int DigestBytes = 20;
inline constexpr int Base32Length = 32;

QString FromDigest(const QByteArray& digest);
// The 20 bytes of base32 text, read in either letter case; nothing for any other text.
std::optional<QByteArray> DigestOf(const QString& base32);
// The urn in its usual spelling ("urn:sha1:" then upper-case base32) when text is a SHA-1 urn
// in any letter case; an empty text otherwise.
QString Normalized(const QString& text);
// The file's SHA-1 urn, read in pieces; an empty text when it cannot be read.
QString OfFile(const QString& path);

} // namespace Sha1Urn
