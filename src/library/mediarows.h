// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/textarena.h"
#include "library/texttable.h"

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

struct MediaFields;

// One row of the library list as a caller sees it: what the list shows of a file and where the
// file lies.
struct MediaRow {
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString year;
    int32_t quality = 0;
    int32_t seconds = 0;
    int32_t size = 0;
    QString folder;
    QString fileName; // as DecodeFileName reads its bytes
    int icon = -1;
    QString sha1; // "urn:sha1:...", empty until the file was hashed
    int32_t track = 0; // 0 when unknown
    int32_t disc = 0;

    QString path() const { return folder + QLatin1Char('/') + fileName; }
};

// The library list's rows, kept compact: each row is a fixed record of numbers, its title, file
// name (its bytes exactly) and SHA-1 are places in one block, and the texts that recur (folder, artist,
// album, genre, year) are numbers in tables of their own. A hundred thousand rows take a few
// megabytes where as many MediaRows took tens; a caller gets a row's texts made on demand.
class MediaRows final {
public:
    // The fields a list can be sorted by.
    enum class Field { Title, Artist, Album, Track, Genre, Year, Quality, Duration, Size, FileName, Folder };

    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    // Room for rows records and their unshared texts of about textBytes in all.
    void reserve(size_t rows, size_t textBytes);
    // Gives back what reserve() set aside beyond the rows appended.
    void shrink();

    // Appends a record as the library holds it, its texts in UTF-8.
    void append(const MediaFields& fields, int icon);
    void append(const MediaRow& row);
    void set(size_t row, const MediaRow& value);
    void erase(size_t row);
    // Puts the rows in the order given: row p becomes the one that was at order[p].
    template <typename Index> void reorder(const std::vector<Index>& order);

    MediaRow row(size_t row) const;
    QString title(size_t row) const { return m_texts.text(m_records[row].title); }
    QString artist(size_t row) const { return m_artists.text(m_records[row].artist); }
    QString album(size_t row) const { return m_albums.text(m_records[row].album); }
    QString genre(size_t row) const { return m_genres.text(m_records[row].genre); }
    QString year(size_t row) const { return m_years.text(m_records[row].year); }
    QString folder(size_t row) const { return m_folders.text(m_records[row].folder); }
    QString fileName(size_t row) const;
    QString sha1(size_t row) const { return m_texts.text(m_records[row].sha1); }
    QString path(size_t row) const { return folder(row) + QLatin1Char('/') + fileName(row); }
    int32_t quality(size_t row) const { return m_records[row].quality; }
    int32_t seconds(size_t row) const { return m_records[row].seconds; }
    int32_t size(size_t row) const { return m_records[row].size; }
    int icon(size_t row) const { return m_records[row].icon; }
    int32_t track(size_t row) const { return m_records[row].track; }
    int32_t disc(size_t row) const { return m_records[row].disc; }
    void setTrack(size_t row, int32_t track, int32_t disc);
    bool hashed(size_t row) const { return m_records[row].sha1.size != 0; }
    void setSha1(size_t row, const QString& sha1) { m_records[row].sha1 = m_texts.add(sha1); }

    // The texts the filter searches and a row is found by, in UTF-8; the file name as its bytes.
    std::string_view titleBytes(size_t row) const { return m_texts.view(m_records[row].title); }
    std::string_view artistBytes(size_t row) const { return m_artists.view(m_records[row].artist); }
    std::string_view albumBytes(size_t row) const { return m_albums.view(m_records[row].album); }
    std::string_view folderBytes(size_t row) const { return m_folders.view(m_records[row].folder); }
    std::string_view fileNameBytes(size_t row) const { return m_texts.view(m_records[row].fileName); }

    // Rows compared by one field: texts by their codes after lowering A to Z, Quality and Size as
    // numbers, Duration by the text the list shows, Track by disc, then track. Made for one sort:
    // rows added since are not known to it.
    class Order {
    public:
        int compare(size_t a, size_t b) const;
        // How rows the field finds equal are ordered, whichever way the field is sorted: an
        // album's songs by disc, track, title and file name, so that it plays in its order.
        // Other fields keep the order the rows had.
        int within(size_t a, size_t b) const;

    private:
        friend class MediaRows;
        Order(const MediaRows& rows, Field field);
        uint32_t rankOf(size_t row) const;

        const MediaRows& m_rows;
        Field m_field;
        // The place of each text of the field's table among them, for the fields that share texts.
        std::vector<uint32_t> m_ranks;
        // Sorting by album: each row's album rank, disc and track in one number.
        std::vector<uint64_t> m_places;
    };
    Order orderBy(Field field) const { return Order(*this, field); }

private:
    struct Record {
        TextArena::Span title;
        TextArena::Span fileName;
        TextArena::Span sha1;
        uint32_t folder = 0;
        uint32_t artist = 0;
        uint32_t album = 0;
        uint32_t genre = 0;
        uint32_t year = 0;
        int32_t quality = 0;
        int32_t seconds = 0;
        int32_t size = 0;
        int32_t icon = -1;
        uint16_t track = 0;
        uint16_t disc = 0;
    };
    // Records by disc, then track.
    static int compareTracks(const Record& x, const Record& y);
    // A record of a MediaRow or of MediaFields: the texts of either have the same names.
    template <typename Texts> Record recordOf(const Texts& texts, int32_t size, int icon);
    // A file name kept as its bytes, from the library or as DecodeFileName made it.
    TextArena::Span keepName(std::string_view bytes);
    TextArena::Span keepName(const QString& name);

    std::vector<Record> m_records;
    // Titles, file names and SHA-1s.
    TextArena m_texts;
    TextTable m_folders;
    TextTable m_artists;
    TextTable m_albums;
    TextTable m_genres;
    TextTable m_years;
};

template <typename Index> void MediaRows::reorder(const std::vector<Index>& order)
{
    // Each record is moved once, along the cycles of the order, where a copy in the new order
    // would take as much memory again.
    std::vector<bool> placed(m_records.size());
    for (size_t start = 0; start < m_records.size(); ++start) {
        if (placed[start])
            continue;
        const Record held = m_records[start];
        size_t at = start;
        for (auto from = size_t(order[at]); from != start; from = size_t(order[at])) {
            m_records[at] = m_records[from];
            placed[at] = true;
            at = from;
        }
        m_records[at] = held;
        placed[at] = true;
    }
}
