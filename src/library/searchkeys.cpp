#include "library/searchkeys.h"

#include "library/medialistmodel.h"

#include <QChar>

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

// Each UTF-16 unit folded on its own, as the filter has always compared them, then a space.
// A character beyond the basic plane stays as it is (a word without surrogates cannot meet it
// in part, and UTF-8 never finds one character inside another); a lone surrogate becomes a
// space, which no word holds, as no word without surrogates could match it.
void appendFolded(std::string& out, const QString& text)
{
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    const size_t start = out.size();
    // Three bytes at most for each unit, and the space.
    out.resize(start + size_t(size) * 3 + 1);
    char* at = out.data() + start;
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
    out.resize(size_t(at - out.data()));
}

void appendRow(std::string& out, const MediaRow& row)
{
    appendFolded(out, row.title);
    appendFolded(out, row.artist);
    appendFolded(out, row.album);
}

} // namespace

void SearchKeys::build(const std::vector<MediaRow>& rows)
{
    clear();
    m_starts.reserve(rows.size() + 1);
    size_t total = 0;
    for (const MediaRow& row : rows)
        total += size_t(row.title.size() + row.artist.size() + row.album.size()) + 3;
    m_text.reserve(total + total / 8);
    for (const MediaRow& row : rows) {
        m_starts.push_back(m_text.size());
        appendRow(m_text, row);
    }
    m_starts.push_back(m_text.size());
}

void SearchKeys::clear()
{
    std::string().swap(m_text);
    std::vector<size_t>().swap(m_starts);
}

std::string SearchKeys::keyOfRow(const MediaRow& row)
{
    std::string key;
    appendRow(key, row);
    return key;
}

std::string SearchKeys::keyOf(const QString& word)
{
    std::string key;
    appendFolded(key, word);
    key.pop_back();
    return key;
}

void SearchKeys::narrow(std::string_view key, std::vector<uint8_t>& found) const
{
    const std::string_view text(m_text);
    const size_t rows = size();
    size_t left = 0;
    for (size_t row = 0; row < rows; ++row)
        left += found[row];
    // Few rows left are looked at one by one; many are found in one pass over the whole text,
    // each find giving its row and going on from the next row.
    if (left < rows / 4) {
        for (size_t row = 0; row < rows; ++row)
            if (found[row] &&
                text.substr(0, m_starts[row + 1]).find(key, m_starts[row]) == std::string_view::npos)
                found[row] = 0;
        return;
    }
    size_t row = 0;
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, m_starts[row])) {
        for (; m_starts[row + 1] <= at; ++row)
            found[row] = 0;
        ++row; // found[row] stays as it was: this row holds the word
    }
    for (; row < rows; ++row)
        found[row] = 0;
}
