// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/titleorder.h"

#include "common/textcompare.h"
#include "library/mediasink.h"

#include <algorithm>
#include <thread>

// Each byte is shifted in from the right, so the first byte ends highest and comparing words as
// unsigned numbers orders as the bytes do: with foldAscii, "AB" gives a first word of 0x6162
// followed by six zero bytes.
TitleOrder::Prefix TitleOrder::Prefix::Of(std::string_view text, bool foldAscii)
{
    Prefix prefix;
    for (size_t i = 0; i < kBytes; ++i) {
        auto c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
        if (foldAscii && c >= 'A' && c <= 'Z')
            c += 32;
        prefix.words[i / 8] = (prefix.words[i / 8] << 8) | c;
    }
    // Any text beyond 24 bytes gets 25, which longer() tests.
    prefix.size = uint32_t(std::min(text.size(), kBytes + 1));
    return prefix;
}

int TitleOrder::Prefix::compare(const Prefix& other) const
{
    for (size_t w = 0; w < kWords; ++w)
        if (words[w] != other.words[w])
            return words[w] < other.words[w] ? -1 : 1;
    return size == other.size ? 0 : (size < other.size ? -1 : 1);
}

void TitleOrder::add(std::string_view title, std::string_view fileName)
{
    m_keys.push_back({Prefix::Of(title, false), Prefix::Of(fileName, m_foldNames), uint32_t(m_keys.size())});
}

std::vector<uint32_t> TitleOrder::sorted(const MediaSink& sink)
{
    const auto less = [&sink, fold = m_foldNames](const Key& x, const Key& y) {
        int by = x.title.compare(y.title);
        // Both prefixes show more than 24 bytes and their words agree: only the bytes from the
        // 25th on can tell the texts apart, taken whole from the sink.
        if (by == 0 && x.title.longer())
            by = CompareUtf8(sink.Title(x.at).substr(Prefix::kBytes), sink.Title(y.at).substr(Prefix::kBytes));
        if (by == 0)
            by = x.name.compare(y.name);
        if (by == 0 && x.name.longer())
            by = CompareUtf8(sink.FileName(x.at).substr(Prefix::kBytes), sink.FileName(y.at).substr(Prefix::kBytes),
                             fold);
        // The position settles every remaining tie, so no two keys are equal and the unstable sort
        // gives a single order.
        return by != 0 ? by < 0 : x.at < y.at;
    };
    // Each half is sorted by its own thread; the join must come before inplace_merge reads both
    // halves.
    const auto middle = m_keys.begin() + ptrdiff_t(m_keys.size() / 2);
    std::thread half([&] { std::sort(m_keys.begin(), middle, less); });
    std::sort(middle, m_keys.end(), less);
    half.join();
    std::inplace_merge(m_keys.begin(), middle, m_keys.end(), less);
    std::vector<uint32_t> byTitle;
    byTitle.reserve(m_keys.size());
    for (const Key& key : m_keys)
        byTitle.push_back(key.at);
    return byTitle;
}
