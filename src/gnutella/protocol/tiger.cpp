// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/tiger.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace gnutella {

namespace {

using Word = quint64;
using Tables = std::array<std::array<Word, 256>, 4>;
using State = std::array<Word, 3>;

constexpr State kStart = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xF096A5B4C3B2E187ull};
constexpr qsizetype kBlock = 64;

[[gnu::always_inline]] inline void mix(const Tables& t, Word& a, Word& b, Word& c, Word x, Word mul)
{
    c ^= x;
    a -= t[0][quint8(c)] ^ t[1][quint8(c >> 16)] ^ t[2][quint8(c >> 32)] ^ t[3][quint8(c >> 48)];
    b += t[3][quint8(c >> 8)] ^ t[2][quint8(c >> 24)] ^ t[1][quint8(c >> 40)] ^ t[0][quint8(c >> 56)];
    b *= mul;
}

// One round in each of N lanes. Within a lane each round waits on the one before; the lanes do not
// depend on one another, so the processor overlaps their table look-ups.
template <int N>
[[gnu::always_inline]] inline void mix(const Tables& t, Word (&a)[N], Word (&b)[N], Word (&c)[N],
                                       const Word (&x)[N][8], int i, Word mul)
{
#pragma GCC unroll 8
    for (int lane = 0; lane < N; ++lane)
        mix(t, a[lane], b[lane], c[lane], x[lane][i], mul);
}

template <int N>
[[gnu::always_inline]] inline void pass(const Tables& t, Word (&a)[N], Word (&b)[N], Word (&c)[N],
                                        const Word (&x)[N][8], Word mul)
{
    mix(t, a, b, c, x, 0, mul);
    mix(t, b, c, a, x, 1, mul);
    mix(t, c, a, b, x, 2, mul);
    mix(t, a, b, c, x, 3, mul);
    mix(t, b, c, a, x, 4, mul);
    mix(t, c, a, b, x, 5, mul);
    mix(t, a, b, c, x, 6, mul);
    mix(t, b, c, a, x, 7, mul);
}

[[gnu::always_inline]] inline void schedule(Word* x)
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

// Folds one 64-byte block into the state of each of N lanes.
template <int N> void compress(const Tables& t, State (&s)[N], const char* const (&blocks)[N])
{
    Word x[N][8];
    Word a[N], b[N], c[N];
    for (int lane = 0; lane < N; ++lane) {
        for (int i = 0; i < 8; ++i)
            x[lane][i] = qFromLittleEndian<Word>(blocks[lane] + 8 * i);
        a[lane] = s[lane][0];
        b[lane] = s[lane][1];
        c[lane] = s[lane][2];
    }
    pass(t, a, b, c, x, 5);
    for (auto& words : x)
        schedule(words);
    pass(t, c, a, b, x, 7);
    for (auto& words : x)
        schedule(words);
    pass(t, b, c, a, x, 9);
    for (int lane = 0; lane < N; ++lane)
        s[lane] = {a[lane] ^ s[lane][0], b[lane] - s[lane][1], c[lane] + s[lane][2]};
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
    State state[1] = {kStart};
    const char* const block[1] = {text};
    int word = 2;
    for (int time = 0; time < 5; ++time) {
        for (int i = 0; i < 256; ++i) {
            for (int box = 0; box < 1024; box += 256) {
                if (++word == 3) {
                    word = 0;
                    compress(t, state, block);
                }
                for (int shift = 0; shift < 64; shift += 8) {
                    Word& here = entry(box + i);
                    Word& there = entry(box + int(quint8(state[0][size_t(word)] >> shift)));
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

// The digests of N messages of size bytes each, lying one after another, each hashed after
// prefix.
template <int N>
void digests(const Tables& t, char prefix, const char* data, qsizetype size, Tiger::Digest* out)
{
    State state[N];
    std::fill(std::begin(state), std::end(state), kStart);
    const char* blocks[N];
    // The last bytes and the padding: a 0x01 byte, zeros, and the length in bits.
    char tail[N][2 * kBlock] = {};
    qsizetype tailSize = 0;
    if (size >= kBlock - 1) {
        char first[N][kBlock];
        for (int lane = 0; lane < N; ++lane) {
            first[lane][0] = prefix;
            std::memcpy(first[lane] + 1, data + lane * size, kBlock - 1);
            blocks[lane] = first[lane];
        }
        compress(t, state, blocks);
        qsizetype at = kBlock - 1;
        for (; size - at >= kBlock; at += kBlock) {
            for (int lane = 0; lane < N; ++lane)
                blocks[lane] = data + lane * size + at;
            compress(t, state, blocks);
        }
        tailSize = size - at;
        for (int lane = 0; lane < N; ++lane)
            std::memcpy(tail[lane], data + lane * size + at, size_t(tailSize));
    } else {
        for (int lane = 0; lane < N; ++lane) {
            tail[lane][0] = prefix;
            std::memcpy(tail[lane] + 1, data + lane * size, size_t(size));
        }
        tailSize = size + 1;
    }
    const qsizetype tailBlocks = tailSize + 9 <= kBlock ? 1 : 2;
    for (int lane = 0; lane < N; ++lane) {
        tail[lane][tailSize] = 1;
        qToLittleEndian<Word>(Word(size + 1) * 8, tail[lane] + tailBlocks * kBlock - 8);
    }
    for (qsizetype i = 0; i < tailBlocks; ++i) {
        for (int lane = 0; lane < N; ++lane)
            blocks[lane] = tail[lane] + i * kBlock;
        compress(t, state, blocks);
    }
    for (int lane = 0; lane < N; ++lane)
        for (int i = 0; i < 3; ++i)
            qToLittleEndian<Word>(state[lane][size_t(i)], out[lane].data() + 8 * i);
}

const Tables& tables()
{
    static const Tables made = makeTables();
    return made;
}

} // namespace

Tiger::Digest Tiger::of(char prefix, const char* data, qsizetype size)
{
    Digest digest;
    digests<1>(tables(), prefix, data, size, &digest);
    return digest;
}

void Tiger::ofEach(char prefix, const char* data, qsizetype size, qsizetype count, Digest* out)
{
    // Four lanes keep the processor's load units busy; more only spill registers.
    constexpr qsizetype kLanes = 4;
    qsizetype done = 0;
    for (; count - done >= kLanes; done += kLanes)
        digests<kLanes>(tables(), prefix, data + done * size, size, out + done);
    for (; done < count; ++done)
        digests<1>(tables(), prefix, data + done * size, size, out + done);
}

} // namespace gnutella
