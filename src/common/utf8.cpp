// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/utf8.h"

#include <cstdint>
#include <cstring>

size_t Utf8Char(std::string_view bytes, char32_t& code)
{
    if (bytes.empty())
        return 0;
    const auto* const at = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned lead = *at;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t follow = 0;
    char32_t least = 0;
    // C0 and C1 are left out because they could only begin overlong two-byte forms; leads from F5
    // up would give code points above U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of bytes is refused before any follow byte is read.
    if (bytes.size() <= follow)
        return 0;
    for (size_t i = 1; i <= follow; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (at[i] & 0x3F);
    }
    // The bound least catches overlong forms: E0 80 80 decodes to 0, below 0x800. F4 90 80 80
    // decodes to 0x110000 and is refused by the upper bound.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return follow + 1;
}

bool IsPlainUtf8(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return false;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        // Most texts are ASCII: eight bytes at a time.
        if (end - at >= 8) {
            uint64_t word;
            std::memcpy(&word, at, sizeof word);
            // The mask keeps the top bit of each of the eight bytes, and zero means all eight are
            // ASCII. Otherwise bytes are taken singly until a whole word is ASCII again.
            if ((word & 0x8080808080808080ull) == 0) {
                at += 8;
                continue;
            }
        }
        if (*at < 0x80) {
            ++at;
            continue;
        }
        char32_t code;
        // Each non-ASCII character must decode whole, and the scan then steps past all its bytes.
        const size_t length = Utf8Char({reinterpret_cast<const char*>(at), size_t(end - at)}, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}
