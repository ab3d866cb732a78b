// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class MediaSink;

// The order of a read's records by title, then file name, then the order read, with texts in
// UTF-8 compared by their bytes as SQLite compares them (file names without regard to the
// letters A to Z when the library matches names so). Each record leaves the first bytes of its
// two texts, which settle most comparisons; where they agree the sink gives the whole texts.
class TitleOrder final {
public:
    explicit TitleOrder(bool foldNames) : m_foldNames(foldNames) {}

    void reserve(size_t count) { m_keys.reserve(count); }
    // The next record's title and file name, in plain UTF-8.
    void add(std::string_view title, std::string_view fileName);
    // The records' positions, counted in the order added, in order; the sink holds their texts.
    // The two halves are sorted on a core each, the sink read by both, then merged.
    std::vector<uint32_t> sorted(const MediaSink& sink);

private:
    // The first bytes of a text, eight for each word, padded with zeros, as numbers that order
    // as the text does, and its length up to one more, which stands for any longer text. Of two
    // texts with the same first bytes that both fit, the shorter comes first (what it lacks
    // reads as zeros).
    struct Prefix {
        static constexpr size_t kWords = 3;
        static constexpr size_t kBytes = 8 * kWords;

        static Prefix Of(std::string_view text, bool foldAscii);
        // Negative, zero or positive; zero for two longer texts whose first bytes agree.
        int compare(const Prefix& other) const;
        // The texts agree as far as the prefix tells, and are both longer than it.
        bool longer() const { return size == kBytes + 1; }

        std::array<uint64_t, kWords> words{};
        uint32_t size = 0;
    };
    // Twenty-four bytes pass over what the titles and names of one artist's files often begin
    // with.
    struct Key {
        Prefix title;
        Prefix name;
        uint32_t at = 0;
    };

    const bool m_foldNames;
    std::vector<Key> m_keys;
};
