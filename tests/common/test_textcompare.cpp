// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/textcompare.h"

#include <gtest/gtest.h>

namespace {

// Reduces a comparison result to -1, 0 or 1: (5 > 0) - (5 < 0) = 1.
int sign(int n)
{
    // The two comparisons agree only in sign, not in size, so only their signs are compared.
    return (n > 0) - (n < 0);
}

TEST(CompareCodePoints, OrdersAsUtf8BytesDo)
{
    // Pairs around the surrogates, prefixes, long equal beginnings and embedded zeros: every
    // pair compares as the UTF-8 bytes of its texts compare, folded or not.
    const QString texts[] = {QString(),
                             QStringLiteral("a"),
                             QStringLiteral("A"),
                             QStringLiteral("ab"),
                             QStringLiteral("aB"),
                             QStringLiteral("Harbour Lights 10"),
                             QStringLiteral("Harbour Lights 2"),
                             QStringLiteral("harbour lights 2"),
                             QStringLiteral("Harbour lights 2"),
                             QStringLiteral("Harbour Lights 2 b"),
                             QString::fromUtf16(u"\uD7FF"),
                             QString::fromUtf16(u"\uE000"),
                             QString::fromUtf16(u"\uFF21x"),
                             QString::fromUtf16(u"\U0001F3B5"),
                             QString::fromUtf16(u"\U0010FFFF"),
                             QString::fromUtf16(u"a\u0000b", 3),
                             QStringLiteral("[")};
    // Tries every ordered pair of the 17 texts, each text with itself included, under both
    // foldings: 289 comparisons each time.
    for (const bool fold : {false, true})
        for (const QString& a : texts)
            for (const QString& b : texts) {
                // The expected order comes from LowerAscii applied before UTF-8 encoding. "["
                // (0x5B) falls between "Z" (0x5A) and "a" (0x61), so it sorts differently
                // depending on whether letters are lowered first.
                const QByteArray x = (fold ? LowerAscii(a) : a).toUtf8();
                const QByteArray y = (fold ? LowerAscii(b) : b).toUtf8();
                // U+E000 against U+1F3B5 tests the code-point order. In UTF-16 the surrogate
                // 0xD83C sorts below 0xE000, while the code point and its UTF-8 bytes sort above
                // it.
                EXPECT_EQ(sign(CompareCodePoints(a, b, fold)), sign(x.compare(y)))
                    << qPrintable(a) << " / " << qPrintable(b) << " folded " << fold;
            }
}

} // namespace
