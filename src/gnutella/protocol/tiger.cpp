#include "gnutella/protocol/tiger.h"

#include <QtEndian>
#include <cstring>

namespace gnutella {

namespace {

using Word = quint64;
using Tables = std::array<std::array<Word, 256>, 4>;
using State = std::array<Word, 3>;

constexpr State kStart = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xF096A5B4C3B2E187ull};
constexpr qsizetype kBlock = 64;

inline void mix(const Tables& t, Word& a, Word& b, Word& c, Word x, Word mul)
{
    c ^= x;
    a -= t[0][quint8(c)] ^ t[1][quint8(c >> 16)] ^ t[2][quint8(c >> 32)] ^ t[3][quint8(c >> 48)];
    b += t[3][quint8(c >> 8)] ^ t[2][quint8(c >> 24)] ^ t[1][quint8(c >> 40)] ^ t[0][quint8(c >> 56)];
    b *= mul;
}

inline void pass(const Tables& t, Word& a, Word& b, Word& c, const Word* x, Word mul)
{
    mix(t, a, b, c, x[0], mul);
    mix(t, b, c, a, x[1], mul);
    mix(t, c, a, b, x[2], mul);
    mix(t, a, b, c, x[3], mul);
    mix(t, b, c, a, x[4], mul);
    mix(t, c, a, b, x[5], mul);
    mix(t, a, b, c, x[6], mul);
    mix(t, b, c, a, x[7], mul);
}

inline void schedule(Word* x)
{
    x[0] -= x[7] ^ 0xA5A5A5A5A5A5A5A5ull;
    x[1] ^= x[0];
    x[2] += x[1];
    x[3] -= x[2] ^ (~x[1] << 19);
    x[4] ^= x[3];
    x[5] += x[4];
    x[6] -= x[5] ^ (~x[4] >> 23);
    x[7] ^= x[6];
    x[0] += x[7];
    x[1] -= x[0] ^ (~x[7] << 19);
    x[2] ^= x[1];
    x[3] += x[2];
    x[4] -= x[3] ^ (~x[2] >> 23);
    x[5] ^= x[4];
    x[6] += x[5];
    x[7] -= x[6] ^ 0x0123456789ABCDEFull;
}

// Folds one 64-byte block into the state.
void compress(const Tables& t, State& s, const char* block)
{
    Word x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = qFromLittleEndian<Word>(block + 8 * i);
    Word a = s[0], b = s[1], c = s[2];
    pass(t, a, b, c, x, 5);
    schedule(x);
    pass(t, c, a, b, x, 7);
    schedule(x);
    pass(t, b, c, a, x, 9);
    s = {a ^ s[0], b - s[1], c + s[2]};
}

// The four S-boxes, made as the hash's definition makes them: every byte of each entry starts
// as the entry's number, and the entries' bytes are swapped, five times over, as the state of
// hashing a fixed 64-byte text with the boxes made so far directs.
Tables makeTables()
{
    Tables t;
    const auto entry = [&t](int at) -> Word& { return t[size_t(at / 256)][size_t(at % 256)]; };
    for (int at = 0; at < 1024; ++at)
        entry(at) = Word(at % 256) * 0x0101010101010101ull;
    const char text[] = "Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham";
    static_assert(sizeof text == kBlock + 1);
    State state = kStart;
    int word = 2;
    for (int time = 0; time < 5; ++time) {
        for (int i = 0; i < 256; ++i) {
            for (int box = 0; box < 1024; box += 256) {
                if (++word == 3) {
                    word = 0;
                    compress(t, state, text);
                }
                for (int shift = 0; shift < 64; shift += 8) {
                    Word& here = entry(box + i);
                    Word& there = entry(box + int(quint8(state[size_t(word)] >> shift)));
                    const Word mask = Word(0xFF) << shift;
                    const Word swapped = (here ^ there) & mask;
                    here ^= swapped;
                    there ^= swapped;
                }
            }
        }
    }
    return t;
}

} // namespace

Tiger::Digest Tiger::of(char prefix, const char* data, qsizetype size)
{
    static const Tables tables = makeTables();
    State state = kStart;
    // The last bytes and the padding: a 0x01 byte, zeros, and the length in bits.
    char tail[2 * kBlock] = {};
    qsizetype tailSize = 0;
    if (size >= kBlock - 1) {
        char first[kBlock];
        first[0] = prefix;
        std::memcpy(first + 1, data, kBlock - 1);
        compress(tables, state, first);
        qsizetype at = kBlock - 1;
        for (; size - at >= kBlock; at += kBlock)
            compress(tables, state, data + at);
        tailSize = size - at;
        std::memcpy(tail, data + at, size_t(tailSize));
    } else {
        tail[0] = prefix;
        std::memcpy(tail + 1, data, size_t(size));
        tailSize = size + 1;
    }
    tail[tailSize] = 1;
    const qsizetype tailBlocks = tailSize + 9 <= kBlock ? 1 : 2;
    qToLittleEndian<Word>(Word(size + 1) * 8, tail + tailBlocks * kBlock - 8);
    for (qsizetype i = 0; i < tailBlocks; ++i)
        compress(tables, state, tail + i * kBlock);
    Digest digest;
    for (int i = 0; i < 3; ++i)
        qToLittleEndian<Word>(state[size_t(i)], digest.data() + 8 * i);
    return digest;
}

} // namespace gnutella
