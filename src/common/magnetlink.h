// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// A magnet link naming one file by its SHA-1:
//     magnet:?xt=urn:sha1:BASE32&dn=<percent-encoded name>&xl=<size in bytes>
// Only the SHA-1 is needed; the name and size are hints.
struct MagnetLink {
    QString sha1Urn;   // "urn:sha1:" and upper-case base32
    QString name;      // empty when unknown
    int64_t size = -1; // -1 when unknown

    // The link's text; the name and size are left out when unknown.
    QString text() const;
    // The file a link names, read from text that may come from anywhere: nothing when it is
    // not a magnet link, names no SHA-1, or names two different ones. Exact topics of other
    // hash types are passed over; a bitprint topic gives its SHA-1 half. A size that is not a
    // plain decimal number below 2^63 is taken as unknown, and so is a name that is not UTF-8.
    static std::optional<MagnetLink> parse(const QString& text);

    // The longest name kept, in characters.
    static constexpr int MaxNameLength = 255;
    // The longest text read.
    static constexpr int MaxLength = 8192;
};
