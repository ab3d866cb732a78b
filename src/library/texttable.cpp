// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/texttable.h"

#include "common/textcompare.h"
#include "common/utf8.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace {

// The one hash used by find, keep and grow, so a text is sought from the slot it was placed at.
size_t hashOf(std::string_view utf8)
{
    return std::hash<std::string_view>()(utf8);
}

} // namespace

uint32_t TextTable::add(std::string_view bytes)
{
    // Neighbouring rows often repeat a folder or album, so the text found last is compared before
    // any hashing; the kEmpty test keeps view from indexing past the spans.
    if (m_last != kEmpty && view(m_last) == bytes)
        return m_last;
    // Such bytes are kept and found as their re-encoded UTF-8, and that path leaves m_last as it
    // was.
    if (!IsPlainUtf8(bytes))
        return add(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    const size_t hash = hashOf(bytes);
    const uint32_t found = find(bytes, hash);
    m_last = found != kEmpty ? found : keep(bytes, hash);
    return m_last;
}

uint32_t TextTable::add(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), size_t(utf8.size()));
    const size_t hash = hashOf(bytes);
    const uint32_t found = find(bytes, hash);
    return found != kEmpty ? found : keep(bytes, hash);
}

uint32_t TextTable::find(std::string_view utf8, size_t hash) const
{
    if (m_slots.empty())
        return kEmpty;
    // The slot count is a power of two, so the mask gives the remainder: with 16 slots the mask is
    // 15 and a hash of 37 starts at slot 5, then probing moves on to an empty slot, which always
    // comes since at most half are taken.
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint32_t number = m_slots[slot];
        if (number == kEmpty || view(number) == utf8)
            return number;
    }
}

uint32_t TextTable::keep(std::string_view utf8, size_t hash)
{
    // Grows before more than half would be taken: the first text makes 16 slots, and the ninth, as
    // (8 + 1) * 2 = 18 > 16, makes 32.
    if ((m_spans.size() + 1) * 2 > m_slots.size())
        grow();
    const auto number = uint32_t(m_spans.size());
    m_spans.push_back(m_texts.addExact(utf8));
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    while (m_slots[slot] != kEmpty)
        slot = (slot + 1) & mask;
    m_slots[slot] = number;
    return number;
}

void TextTable::grow()
{
    // A larger mask moves the texts, so every slot is rebuilt from the spans.
    m_slots.assign(std::max<size_t>(16, m_slots.size() * 2), kEmpty);
    const size_t mask = m_slots.size() - 1;
    for (uint32_t number = 0; number < m_spans.size(); ++number) {
        size_t slot = hashOf(view(number)) & mask;
        while (m_slots[slot] != kEmpty)
            slot = (slot + 1) & mask;
        m_slots[slot] = number;
    }
}

std::vector<uint32_t> TextTable::ranks() const
{
    std::vector<uint32_t> order(m_spans.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [this](uint32_t a, uint32_t b) { return CompareLoweredUtf8(view(a), view(b)) < 0; });
    std::vector<uint32_t> rank(order.size());
    // Equal texts take the place of the first of their run: if texts 0 and 2 compare equal and
    // come before text 1, they get 0 and text 1 gets 2, whatever order the sort left them in.
    for (size_t place = 0; place < order.size(); ++place) {
        const bool tie = place > 0 && CompareLoweredUtf8(view(order[place - 1]), view(order[place])) == 0;
        rank[order[place]] = tie ? rank[order[place - 1]] : uint32_t(place);
    }
    return rank;
}
