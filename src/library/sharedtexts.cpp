// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/sharedtexts.h"

QString SharedTexts::read(std::string_view bytes)
{
    if (!bytes.data())
        return {};
    // Neighbouring records mostly take turns among a few values (an artist, another file's
    // artist, none): the values read last are looked at before the table.
    for (const Texts::const_iterator& recent : m_recent)
        if (recent != m_texts.end() && recent->first == bytes)
            return recent->second;
    const auto known = m_texts.find(bytes);
    if (known != m_texts.end()) {
        remember(known);
        return known->second;
    }
    QString converted = m_convert(bytes);
    if (m_texts.size() < kMostValues)
        remember(m_texts.emplace(std::string(bytes), converted).first);
    return converted;
}

void SharedTexts::remember(Texts::const_iterator value)
{
    m_recent[m_nextRecent] = value;
    m_nextRecent = (m_nextRecent + 1) % m_recent.size();
}
