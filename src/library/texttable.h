// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/textarena.h"

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

// Texts that recur over many rows (a folder, an artist, an album, a genre, a year), each kept
// once and named by its number, so that a row holds four bytes for each.
class TextTable final {
public:
    // The number of the text, kept now when it is new. Bytes that are not plain UTF-8 are taken
    // as a QString reads them.
    uint32_t add(std::string_view bytes);
    uint32_t add(const QString& text);

    std::string_view view(uint32_t number) const { return m_texts.view(m_spans[number]); }
    QString text(uint32_t number) const { return m_texts.text(m_spans[number]); }
    size_t size() const { return m_spans.size(); }

    // The place of each text among them all in the order of CompareLoweredUtf8, texts that
    // compare equal given the same place.
    std::vector<uint32_t> ranks() const;

private:
    // Finds a text among those kept, by the slots of an open hash table.
    uint32_t find(std::string_view utf8, size_t hash) const;
    uint32_t keep(std::string_view utf8, size_t hash);
    void grow();

    static constexpr uint32_t kEmpty = UINT32_MAX;

    TextArena m_texts;
    std::vector<TextArena::Span> m_spans;
    // Each slot holds a text's number or kEmpty; a power of two of them, at most half taken.
    std::vector<uint32_t> m_slots;
    // The text found last: neighbouring rows mostly share it.
    uint32_t m_last = kEmpty;
};
