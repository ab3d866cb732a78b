// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/recordlist.h"

#include "library/mediafields.h"

void RecordList::Expect(size_t count)
{
    m_records.clear();
    m_records.reserve(count);
    m_texts.clear();
}

void RecordList::Take(const MediaFields& fields)
{
    m_records.push_back(m_maker.make(fields));
    // A sorted read stops at the first title or name that is not plain UTF-8: these are.
    m_texts.emplace_back(fields.title, fields.fileName);
}

std::vector<MediaRecord> RecordList::take(const std::vector<uint32_t>& order)
{
    std::vector<MediaRecord> sorted;
    sorted.reserve(order.size());
    for (uint32_t at : order)
        sorted.push_back(std::move(m_records[at]));
    return sorted;
}
