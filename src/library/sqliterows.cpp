// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/sqliterows.h"

#include "common/localnames.h"
#include "common/utf8.h"
#include "library/mediafields.h"
#include "library/sqliteconnection.h"

#include <sqlite3.h>

namespace {

// A column's value as text, as SQLite holds it, in UTF-8; a view of nothing for NULL. Read once,
// it is converted and checked without asking SQLite again.
std::string_view valueBytes(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, size_t(sqlite3_value_bytes(value))) : std::string_view();
}

} // namespace

QString TextOf(std::string_view bytes)
{
    return bytes.data() ? QString::fromUtf8(bytes.data(), qsizetype(bytes.size())) : QString();
}

QString NameOf(std::string_view bytes)
{
    return bytes.data() ? DecodeFileName(bytes) : QString();
}

QString ColumnText(sqlite3_stmt* statement, int column, QString (*convert)(std::string_view))
{
    return convert(valueBytes(sqlite3_column_value(statement, column)));
}

void ReadMediaFields(const SqliteConnection& db, sqlite3_stmt* statement, bool* unsortable,
                     const std::function<void(const MediaFields&)>& take)
{
    // A column is taken as a value, whose type, text and length are then read without the
    // checks each column call makes again: a tenth of a list load went to those. The values are
    // used on this thread only, while the row stands.
    const auto value = [statement](int column) { return sqlite3_column_value(statement, column); };
    // An older library that could not be brought up to date has fewer columns.
    const int columns = sqlite3_column_count(statement);
    constexpr int kHashColumns = 13;
    constexpr int kTrackColumns = 15;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        sqlite3_value* const fileName = value(1);
        sqlite3_value* const title = value(3);
        // The type is the one stored only until a text is read.
        const bool texts = !unsortable || (sqlite3_value_type(fileName) == SQLITE_TEXT &&
                                           sqlite3_value_type(title) == SQLITE_TEXT);
        MediaFields f;
        f.folder = valueBytes(value(0));
        f.fileName = valueBytes(fileName);
        f.fileSize = sqlite3_column_int(statement, 2);
        f.title = valueBytes(title);
        // The rows are read again in SQLite's order: those after this one are not needed now.
        if (unsortable && (!texts || !IsPlainUtf8(f.fileName) || !IsPlainUtf8(f.title))) {
            *unsortable = true;
            return;
        }
        f.artist = valueBytes(value(4));
        f.album = valueBytes(value(5));
        f.genre = valueBytes(value(6));
        f.year = valueBytes(value(7));
        f.quality = sqlite3_column_int(statement, 8);
        f.seconds = sqlite3_column_int(statement, 9);
        if (columns >= kHashColumns) {
            f.sha1 = valueBytes(value(10));
            f.hashedSize = sqlite3_column_int64(statement, 11);
            f.hashedTime = sqlite3_column_int64(statement, 12);
        }
        if (columns >= kTrackColumns) {
            f.track = sqlite3_column_int(statement, 13);
            f.disc = sqlite3_column_int(statement, 14);
        }
        take(f);
    }
    if (step != SQLITE_DONE)
        db.fail("reading the library");
}

QStringList ReadTexts(const SqliteConnection& db, sqlite3_stmt* statement,
                      QString (*convert)(std::string_view))
{
    QStringList values;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        values << ColumnText(statement, 0, convert);
    if (step != SQLITE_DONE)
        db.fail("reading the library");
    return values;
}
