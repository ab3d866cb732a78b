// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

// Compares texts by their character codes after lowering the letters A to Z only, as every
// list of the program sorts; negative, zero or positive.
int CompareLowered(const QString& a, const QString& b);
int CompareNumbers(int64_t a, int64_t b);
// The place of a UTF-16 unit in the order of code points, 0 to 0xFFFF. Units order as code points
// except that surrogates, which stand for the code points above U+FFFF, come before U+E000 to
// U+FFFF: moved above them, they order as in UTF-8.
constexpr int CodePointRank(char16_t c)
{
    return c < 0xD800 ? int(c) : (c < 0xE000 ? int(c) + 0x2000 : int(c) - 0x800);
}
// Compares texts by their code points, which is the order of their UTF-8 bytes (the order the
// library database sorts in), after lowering the letters A to Z when foldAscii is set.
int CompareCodePoints(QStringView a, QStringView b, bool foldAscii = false);
// Lowers the letters A to Z only; every other character stays.
QString LowerAscii(const QString& text);
// The same orders over texts in UTF-8, which must be valid: CompareLoweredUtf8 orders texts as
// CompareLowered orders them in UTF-16, CompareUtf8 as CompareCodePoints does.
int CompareLoweredUtf8(std::string_view a, std::string_view b);
int CompareUtf8(std::string_view a, std::string_view b, bool foldAscii = false);
