#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MediaRow;

// The filter's view of the list: the title, artist and album of every row, case-folded and
// laid end to end in one UTF-8 text, so that looking for a word in 100,000 rows is one pass
// over a few megabytes rather than a folded comparison per character per row. Fields and rows
// are parted by a space, which a filter word never holds, so no word is found across two fields.
class SearchKeys final {
public:
    void build(const std::vector<MediaRow>& rows);
    // One row's text as build lays it, for a row added since.
    static std::string keyOfRow(const MediaRow& row);
    void clear();
    bool empty() const { return m_starts.empty(); }
    size_t size() const { return m_starts.empty() ? 0 : m_starts.size() - 1; }

    // A filter word as the keys hold it; word is case-folded and has no surrogates.
    static std::string keyOf(const QString& word);
    // Clears, in found, each row whose fields do not hold key. A row already cleared is not
    // searched again.
    void narrow(std::string_view key, std::vector<uint8_t>& found) const;

private:
    std::string m_text;
    // Where each row's text begins, and one past the last row's end.
    std::vector<size_t> m_starts;
};
