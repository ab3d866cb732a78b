// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/scandepth.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class MediaSink;
class NameMatch;
class SqliteConnection;
struct MediaFields;
struct sqlite3_stmt;

// Reads one folder's records into a sink and orders them by title: SQLite steps through the
// table on a thread of its own while the caller's thread hands the records before to the sink,
// and the program sorts them, sooner than SQLite's sorter would. Titles or names that are not
// plain UTF-8, which only another program writes, are sorted by SQLite instead.
class FolderRead final {
public:
    FolderRead(SqliteConnection& db, const NameMatch& names) : m_db(db), m_names(names) {}

    // The records of the folder, or of it and the folders beneath, handed to sink as the table
    // keeps them; returns their positions (counted in the order handed) ordered by title, then
    // file name, then the order kept.
    std::vector<uint32_t> read(const QString& folder, MediaSink& sink, ScanDepth depth);

private:
    // Steps the statement on a thread of its own while take makes what it keeps of the records
    // read before.
    void readAside(sqlite3_stmt* statement, bool* unsortable,
                   const std::function<void(const MediaFields&)>& take);
    // The records of a folder sorted by SQLite, for a library that another program wrote into.
    std::vector<uint32_t> sortedBySqlite(const QString& folder, MediaSink& sink, ScanDepth depth);
    // About the number of records in the table, for making room ahead.
    size_t expectedCount();

    SqliteConnection& m_db;
    const NameMatch& m_names;
};
