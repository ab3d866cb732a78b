// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/searchkeys.h"

#include "library/mediarows.h"

#include <QChar>
#include <cstring>
#include <initializer_list>

namespace {

// Writes code as UTF-8 at out, which has room for four bytes, and returns the end.
char* putUtf8(char* out, char32_t code)
{
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xC0 | (code >> 6));
        *out++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    } else {
        *out++ = char(0xF0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3F));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    }
    return out;
}

// Writes text with each UTF-16 unit folded on its own, as the filter has always compared them,
// then a space, at at, which has room for three bytes a unit and the space; returns the end.
// A character beyond the basic plane stays as it is (a word without surrogates cannot meet it
// in part, and UTF-8 never finds one character inside another); a lone surrogate becomes a
// space, which no word holds, as no word without surrogates could match it.
char* putFolded(char* at, const QString& text)
{
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            *at++ = char(unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit);
        } else if (!QChar::isSurrogate(unit)) {
            at = putUtf8(at, QChar::toCaseFolded(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            at = putUtf8(at, QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else {
            *at++ = ' ';
        }
    }
    *at++ = ' ';
    return at;
}

// Appends the fields folded, each followed by a space; the text is grown once for them all.
void appendFolded(std::string& out, std::initializer_list<const QString*> fields)
{
    size_t most = 0;
    for (const QString* field : fields)
        most += size_t(field->size()) * 3 + 1;
    const size_t start = out.size();
    out.resize(start + most);
    char* at = out.data() + start;
    for (const QString* field : fields)
        at = putFolded(at, *field);
    out.resize(size_t(at - out.data()));
}

// The same for a text in valid UTF-8, with room for twice its bytes and the space: a character
// of two bytes may fold to one of three.
char* putFolded(char* at, std::string_view text)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = in + text.size();
    while (in < end) {
        const unsigned lead = *in;
        if (lead < 0x80) {
            *at++ = char(lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead);
            ++in;
            continue;
        }
        const ptrdiff_t length = lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : 2);
        if (end - in < length)
            break;
        if (length == 4) {
            std::memcpy(at, in, 4);
            at += 4;
        } else {
            const auto unit = char16_t(length == 3 ? ((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F)
                                                   : ((lead & 0x1F) << 6) | (in[1] & 0x3F));
            at = putUtf8(at, QChar::toCaseFolded(unit));
        }
        in += length;
    }
    *at++ = ' ';
    return at;
}

void appendFolded(std::string& out, std::initializer_list<std::string_view> fields)
{
    size_t most = 0;
    for (const std::string_view field : fields)
        most += field.size() * 2 + 1;
    const size_t start = out.size();
    out.resize(start + most);
    char* at = out.data() + start;
    for (const std::string_view field : fields)
        at = putFolded(at, field);
    out.resize(size_t(at - out.data()));
}

void appendRow(std::string& out, const QString& title, const QString& artist, const QString& album)
{
    appendFolded(out, {&title, &artist, &album});
}

} // namespace

void SearchKeys::build(const MediaRows& rows)
{
    clear();
    size_t bytes = 0;
    for (size_t row = 0; row < rows.size(); ++row)
        bytes += rows.titleBytes(row).size() + rows.artistBytes(row).size() + rows.albumBytes(row).size();
    reserve(rows.size(), bytes);
    for (size_t row = 0; row < rows.size(); ++row)
        add(rows.titleBytes(row), rows.artistBytes(row), rows.albumBytes(row));
}

void SearchKeys::reserve(size_t rows, size_t size)
{
    m_starts.reserve(rows + 1);
    // A space after each field, and room for some characters beyond ASCII.
    const size_t bytes = size + 3 * rows;
    m_text.reserve(bytes + bytes / 8);
}

void SearchKeys::add(const QString& title, const QString& artist, const QString& album)
{
    beginEntry();
    appendRow(m_text, title, artist, album);
    m_starts.push_back(m_text.size());
}

void SearchKeys::add(std::string_view title, std::string_view artist, std::string_view album)
{
    beginEntry();
    appendFolded(m_text, {title, artist, album});
    m_starts.push_back(m_text.size());
}

void SearchKeys::beginEntry()
{
    if (m_starts.empty())
        m_starts.push_back(0);
    if (!m_rowOf.empty())
        m_rowOf.push_back(uint32_t(size()));
}

void SearchKeys::place(std::vector<uint32_t> rowOfEntry)
{
    if (rowOfEntry.size() != size()) {
        clear();
        return;
    }
    m_rowOf = std::move(rowOfEntry);
    // The layout is complete: what the text grew by beyond its end is given back.
    m_text.shrink_to_fit();
}

void SearchKeys::moveRows(const std::vector<int>& order)
{
    if (order.size() != size()) {
        clear();
        return;
    }
    std::vector<uint32_t> newPlace(order.size());
    for (size_t position = 0; position < order.size(); ++position)
        newPlace[size_t(order[position])] = uint32_t(position);
    if (m_rowOf.empty()) {
        m_rowOf = std::move(newPlace);
        return;
    }
    for (uint32_t& row : m_rowOf)
        row = newPlace[row];
}

void SearchKeys::clear()
{
    std::string().swap(m_text);
    std::vector<size_t>().swap(m_starts);
    std::vector<uint32_t>().swap(m_rowOf);
}

std::string SearchKeys::keyOfRow(const MediaRow& row)
{
    std::string key;
    appendRow(key, row.title, row.artist, row.album);
    return key;
}

std::string SearchKeys::keyOf(const QString& word)
{
    std::string key;
    appendFolded(key, {&word});
    key.pop_back();
    return key;
}

void SearchKeys::narrow(std::string_view key, std::vector<uint8_t>& found) const
{
    const std::string_view text(m_text);
    const size_t entries = size();
    size_t left = 0;
    for (const uint8_t flag : found)
        left += flag;
    // Few rows left are looked at one by one; many are found in one pass over the whole text,
    // each find giving its entry and going on from the next entry.
    if (left < entries / 4) {
        for (size_t entry = 0; entry < entries; ++entry) {
            uint8_t& flag = found[rowOf(entry)];
            if (flag &&
                text.substr(0, m_starts[entry + 1]).find(key, m_starts[entry]) == std::string_view::npos)
                flag = 0;
        }
        return;
    }
    size_t entry = 0;
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, m_starts[entry])) {
        for (; m_starts[entry + 1] <= at; ++entry)
            found[rowOf(entry)] = 0;
        ++entry; // this entry's row stays as it was: it holds the word
    }
    for (; entry < entries; ++entry)
        found[rowOf(entry)] = 0;
}
