// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

struct MediaFields;
class SqliteConnection;
struct sqlite3_stmt;

// Reading the rows of the library's statements.

// A text column's UTF-8 as a QString; the null QString for NULL.
QString TextOf(std::string_view bytes);
// A folder or file name as its bytes read, whether kept as TEXT or as a BLOB.
QString NameOf(std::string_view bytes);
QString ColumnText(sqlite3_stmt* statement, int column, QString (*convert)(std::string_view) = TextOf);

// Hands each row of a statement selecting every column of the table to take as soon as it is
// read. Sets unsortable, where given, and stops when a title or file name is not a text in plain
// UTF-8, which the program cannot sort as SQLite does.
void ReadMediaFields(const SqliteConnection& db, sqlite3_stmt* statement, bool* unsortable,
                     const std::function<void(const MediaFields&)>& take);
// The first column of every row of a statement.
QStringList ReadTexts(const SqliteConnection& db, sqlite3_stmt* statement,
                      QString (*convert)(std::string_view));
