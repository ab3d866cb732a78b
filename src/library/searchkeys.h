// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MediaRows;
struct MediaRow;

// The filter's view of the list: the title, artist and album of every row, case-folded and
// laid end to end in one UTF-8 text, so that looking for a word in 100,000 rows is one pass
// over a few megabytes rather than a folded comparison per character per row. Fields and rows
// are parted by a space, which a filter word never holds, so no word is found across two fields.
//
// The rows may be laid out in another order than the list's (the order the library read them
// in, before the list was sorted): each entry knows the list row it stands for, so a sort of
// the list moves no text.
class SearchKeys final {
public:
    void build(const MediaRows& rows);
    // Lays out one more entry after those laid so far, for the list row of the same number
    // until place() or moveRows() says otherwise. The texts are QStrings, or valid UTF-8 as the
    // list keeps them, and lay out alike.
    void add(const QString& title, const QString& artist, const QString& album);
    void add(std::string_view title, std::string_view artist, std::string_view album);
    // Room for rows entries of about size UTF-16 units or bytes of UTF-8 in all.
    void reserve(size_t rows, size_t size);
    // Entry e stands for list row rowOfEntry[e]; rowOfEntry is a permutation of 0 to size() - 1.
    void place(std::vector<uint32_t> rowOfEntry);
    // The list was reordered: its row at position p came from row order[p].
    void moveRows(const std::vector<int>& order);
    // One row's text as build lays it, for a row added since.
    static std::string keyOfRow(const MediaRow& row);
    void clear();
    bool empty() const { return m_starts.empty(); }
    size_t size() const { return m_starts.empty() ? 0 : m_starts.size() - 1; }

    // A filter word as the keys hold it; word is case-folded and has no surrogates.
    static std::string keyOf(const QString& word);
    // Clears, in found (one flag per list row), each row whose fields do not hold key. A row
    // already cleared is not searched again.
    void narrow(std::string_view key, std::vector<uint8_t>& found) const;

private:
    void beginEntry();
    size_t rowOf(size_t entry) const { return m_rowOf.empty() ? entry : m_rowOf[entry]; }

    std::string m_text;
    // Where each entry's text begins, and one past the last entry's end.
    std::vector<size_t> m_starts;
    // The list row of each entry; empty while entry and row are the same.
    std::vector<uint32_t> m_rowOf;
};
