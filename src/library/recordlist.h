// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/mediarecord.h"
#include "library/mediasink.h"
#include "library/recordmaker.h"

#include <string>
#include <utility>
#include <vector>

// Keeps the records of a read in the order they come.
class RecordList final : public MediaSink {
public:
    void Expect(size_t count) override;
    void Take(const MediaFields& fields) override;
    std::string_view Title(size_t at) const override { return m_texts[at].first; }
    std::string_view FileName(size_t at) const override { return m_texts[at].second; }

    // The records at the positions given, in that order, moved out of the list.
    std::vector<MediaRecord> take(const std::vector<uint32_t>& order);

private:
    std::vector<MediaRecord> m_records;
    RecordMaker m_maker;
    // Each record's title and file name in UTF-8, for sorting.
    std::vector<std::pair<std::string, std::string>> m_texts;
};
