// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/textcompare.h"

#include <algorithm>
#include <cstring>

namespace {

int foldedByte(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Compares unit by unit under rank; equal beginnings are passed over eight bytes at a time
// (units that are the same rank the same).
template <typename Unit, typename Rank>
int compareUnits(const Unit* a, size_t aSize, const Unit* b, size_t bSize, Rank rank)
{
    constexpr size_t kStep = sizeof(uint64_t) / sizeof(Unit);
    const size_t n = std::min(aSize, bSize);
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const int rx = rank(a[i]);
        const int ry = rank(b[i]);
        if (rx != ry)
            return rx < ry ? -1 : 1;
    }
    return aSize == bSize ? 0 : (aSize < bSize ? -1 : 1);
}

template <typename Rank> int compareBytes(std::string_view a, std::string_view b, Rank rank)
{
    return compareUnits(reinterpret_cast<const unsigned char*>(a.data()), a.size(),
                        reinterpret_cast<const unsigned char*>(b.data()), b.size(), rank);
}

} // namespace

int CompareLowered(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString LowerAscii(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return folded;
}

int CompareNumbers(int64_t a, int64_t b)
{
    return a == b ? 0 : (a < b ? -1 : 1);
}

int CompareCodePoints(QStringView a, QStringView b, bool foldAscii)
{
    return compareUnits(a.utf16(), size_t(a.size()), b.utf16(), size_t(b.size()), [foldAscii](char16_t c) {
        return foldAscii && c >= 'A' && c <= 'Z' ? int(c) + 32 : CodePointRank(c);
    });
}

int CompareLoweredUtf8(std::string_view a, std::string_view b)
{
    // Texts that agree up to a byte agree on where their characters begin, so the first byte
    // that differs is either within characters of one length, where bytes order as UTF-16 units
    // do, or leads a character. UTF-16 puts the code points above U+FFFF (lead bytes F0 to F4)
    // before U+E000 to U+FFFF (lead bytes EE and EF): those leads are moved below.
    return compareBytes(a, b, [](unsigned char c) {
        const int folded = foldedByte(c);
        return folded >= 0xF0 ? folded - 2 : (folded >= 0xEE ? folded + 5 : folded);
    });
}

int CompareUtf8(std::string_view a, std::string_view b, bool foldAscii)
{
    if (foldAscii)
        return compareBytes(a, b, foldedByte);
    const int by = a.compare(b);
    return (by > 0) - (by < 0);
}
