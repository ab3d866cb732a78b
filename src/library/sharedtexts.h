// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/utf8.h"
#include "library/sqliterows.h"

#include <QString>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

// A column whose values recur over many rows (a folder, an artist, an album): each value is
// converted and stored once, and its text shared by every row that has it. Past a bound, further
// values are converted as they come and not kept, so a column of unique values keeps no table.
class SharedTexts final {
public:
    explicit SharedTexts(QString (*convert)(std::string_view) = TextOf) : m_convert(convert) {}

    QString read(std::string_view bytes);

private:
    static constexpr size_t kMostValues = 50000;
    using Texts = std::unordered_map<std::string, QString, BytesHash, std::equal_to<>>;
    void remember(Texts::const_iterator value);

    QString (*m_convert)(std::string_view);
    Texts m_texts;
    // Rehashing moves no element, so those read last stay where they are.
    std::array<Texts::const_iterator, 4> m_recent{m_texts.end(), m_texts.end(), m_texts.end(), m_texts.end()};
    size_t m_nextRecent = 0;
};
