// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <array>

namespace gnutella {

// The Tiger hash (the original padding, a 0x01 byte) of one prefix byte followed by some bytes:
// the form in which a Tiger tree hashes its leaves (0x00) and its inner nodes (0x01). The bytes
// are hashed where they lie, 64 at a time, without being copied into a buffer first.
class Tiger final {
public:
    static constexpr qsizetype DigestSize = 24;
    using Digest = std::array<char, DigestSize>;

    static Digest of(char prefix, const char* data, qsizetype size);
    // The digests of count pieces of size bytes each, lying one after another, each as of() gives
    // it: several pieces at a time, which is faster than one after another.
    static void ofEach(char prefix, const char* data, qsizetype size, qsizetype count, Digest* digests);
};

} // namespace gnutella
