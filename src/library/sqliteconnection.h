// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// One connection to the library file, tuned for it: a write-ahead log where the file allows one,
// a statement that meets another writer waiting for it in short steps, a page cache sized for a
// scan, and each statement compiled once and kept until the connection closes. Failures throw
// MediaDBError.
class SqliteConnection final {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file, creating it when missing, closing what was open before. A file that is not
    // a database opens too; its first statement fails.
    void open(const QString& fileName);
    // Opens a further connection for another thread, which copies the log into the file itself,
    // keeps a small cache and waits for another writer for as long as keepWaiting says.
    void openFurther(const QString& fileName, std::function<bool()> keepWaiting);
    void close();

    sqlite3* handle() const { return m_db; }
    // Whether a statement that finds the library held by another writer waits for it (for
    // two seconds, or as long as the further connection's keepWaiting says) or fails at once.
    void waitWhenBusy(bool wait);
    void exec(const char* sql);
    // Runs a statement whose failure changes nothing the caller relies on.
    void tryExec(const char* sql);
    // The compiled statement of a text, kept until the connection is closed.
    sqlite3_stmt* prepare(const std::string& sql);
    [[noreturn]] void fail(const char* what) const;
    bool readOnly() const;

    // Copies what the write-ahead log holds into the library file, as far as no reader needs it.
    void checkpoint();
    // A read of the whole table takes each page once: a small cache serves it, reusing its
    // buffers, where the one a scan needs would take new memory for every page. At the end the
    // pages are given back: kept, they would hold about as much memory as the list made of them,
    // for a next whole read that finds them in the system's file cache anyway, and out of date
    // once another connection writes.
    void beginWholeRead();
    void endWholeRead();

    // The rows the kept statements walked through without an index since the connection opened.
    int64_t fullScanSteps() const;
    // The memory the page cache holds.
    size_t cacheBytes() const;

private:
    // Asks for a write-ahead log; whether the library keeps one now rather than a rollback journal.
    bool switchToWriteAheadLog();

    sqlite3* m_db = nullptr;
    // Set for a further connection: how long it waits for another writer.
    std::function<bool()> m_keepWaiting;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};
