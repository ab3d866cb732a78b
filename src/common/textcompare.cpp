#include "common/textcompare.h"

#include <algorithm>
#include <cstring>

namespace {

int foldedByte(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Compares byte by byte under rank, equal beginnings passed over eight bytes at a time.
template <typename Rank> int compareBytes(std::string_view a, std::string_view b, Rank rank)
{
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        const int rx = rank(x);
        const int ry = rank(y);
        if (rx != ry)
            return rx < ry ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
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
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    // Equal beginnings are passed over four units at a time: units that are the same are the
    // same folded too.
    for (; i + 4 <= n; i += 4) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a.utf16() + i, sizeof x);
        std::memcpy(&y, b.utf16() + i, sizeof y);
        if (x != y)
            break;
    }
    const auto rank = [foldAscii](char16_t c) {
        return foldAscii && c >= 'A' && c <= 'Z' ? int(c) + 32 : CodePointRank(c);
    };
    for (; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        const int rx = rank(x);
        const int ry = rank(y);
        if (rx != ry)
            return rx < ry ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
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
