// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Texts laid end to end in one block of UTF-8 (file names as their bytes), each named by where it
// begins and its length: a hundred thousand titles cost their bytes and eight more each, where as
// many QStrings cost an allocation each and two bytes a character. A text replaced stays in the
// block until it is made afresh.
class TextArena final {
public:
    struct Span {
        uint32_t at = 0;
        uint32_t size = 0;
    };

    // Keeps a text. Bytes that are not plain UTF-8 are kept as a QString reads them, so that the
    // block holds valid UTF-8 only and every text reads back as it was first shown.
    Span add(std::string_view bytes);
    Span add(const QString& text);
    // Keeps bytes as they stand: valid UTF-8, a leading U+FEFF included, or a file name's bytes.
    Span addExact(std::string_view bytes);

    std::string_view view(Span span) const { return {m_bytes.data() + span.at, span.size}; }
    QString text(Span span) const;

    void reserve(size_t bytes) { m_bytes.reserve(bytes); }
    // Gives back the room reserved beyond the texts kept.
    void shrink() { m_bytes.shrink_to_fit(); }
    size_t bytes() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};
