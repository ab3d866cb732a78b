// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string_view>

// Hashes a text's bytes, so that a table keyed by std::string is looked up with a string_view
// (with std::equal_to<>) without making a string for each look-up.
struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
};

// The length in bytes (1 to 4) of the valid UTF-8 character that bytes begin with, its code point
// set in code; 0 when they begin with no valid character (a stray, overlong, surrogate or cut
// sequence, or nothing).
size_t Utf8Char(std::string_view bytes, char32_t& code);

// Whether bytes are UTF-8 that QString::fromUtf8 reads and toUtf8 gives back unchanged: valid
// (no stray, overlong or surrogate sequence, nothing above U+10FFFF) and without a byte order
// mark at the start, which the reading passes over.
bool IsPlainUtf8(std::string_view bytes);
