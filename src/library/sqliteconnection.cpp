// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/sqliteconnection.h"

#include "library/mediadberror.h"

#include <QFile>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace {

// How long a statement waits for another program's write to end, in steps of a millisecond.
constexpr int kBusyMilliseconds = 2000;

} // namespace

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::fail(const char* what) const
{
    throw MediaDBError(std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "no database"));
}

void SqliteConnection::close()
{
    for (const auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    // The library's own connection leaves the file with a rollback journal again, as it was: a
    // log in a folder that became read-only since could not be read. That waits for no other
    // connection still open; a further connection of this program leaves it alone.
    if (m_db && !m_keepWaiting) {
        waitWhenBusy(false);
        tryExec("PRAGMA journal_mode = DELETE");
    }
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SqliteConnection::open(const QString& fileName)
{
    close();
    const QByteArray path = QFile::encodeName(fileName);
    // A connection belongs to the object that opened it and is used by one thread at a time,
    // so SQLite need not lock it around every call (a tenth of a list load did only that).
    if (sqlite3_open_v2(path.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        fail("cannot open the library");
    waitWhenBusy(true);
    // The default 2 MiB page cache held a tenth of a 100,000-file library: a scan's transaction
    // spilled to disk and a list load read most pages twice. Pages are taken only as used. A
    // file that is not a database refuses it; the caller finds that out for itself.
    tryExec("PRAGMA cache_size = -32768");
    // With a write-ahead log, readers never wait for a writer: the hasher's thread stores hashes
    // on a connection of its own while the window's thread reads. A library that cannot be
    // switched now (read-only, or another program writing it) keeps its journal, without waiting.
    waitWhenBusy(false);
    const bool logged = switchToWriteAheadLog();
    waitWhenBusy(true);
    // In the log a commit is not flushed to the disk, only a checkpoint is: a power failure may
    // undo the last commits but never leave one half done, and a commit holds neither the
    // window's thread nor another connection waiting for it longer than its writes take. A
    // rollback journal needs its flushes to keep the file whole.
    if (logged)
        tryExec("PRAGMA synchronous = NORMAL");
    // The log is cut back after a checkpoint rather than kept at the size a first scan gave it.
    tryExec("PRAGMA journal_size_limit = 4194304");
    // Copying the log into the file costs a flush: the hasher's connection does it, away from the
    // window's thread (and closing the last connection copies what is left).
    tryExec("PRAGMA wal_autocheckpoint = 0");
}

void SqliteConnection::openFurther(const QString& fileName, std::function<bool()> keepWaiting)
{
    m_keepWaiting = std::move(keepWaiting);
    open(fileName);
    exec("PRAGMA wal_autocheckpoint = 1000");
    // Its writes touch a few pages each: the cache a scan needs would only fill up here over a
    // long hashing, to as much memory again as the list.
    exec("PRAGMA cache_size = -2048");
}

void SqliteConnection::waitWhenBusy(bool wait)
{
    // Short steps: a write of the window's thread that meets one of the hasher's small
    // transactions goes on as soon as it ends, rather than after the next of SQLite's growing waits.
    const auto retry = [](void* self, int tries) {
        const auto& keepWaiting = static_cast<SqliteConnection*>(self)->m_keepWaiting;
        if (keepWaiting ? !keepWaiting() : tries >= kBusyMilliseconds)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    };
    sqlite3_busy_handler(m_db, wait ? +retry : nullptr, this);
}

bool SqliteConnection::switchToWriteAheadLog()
{
    // The pragma answers with the mode the file is in afterwards.
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(m_db, "PRAGMA journal_mode = WAL", -1, &mode, nullptr);
    const bool logged = sqlite3_step(mode) == SQLITE_ROW &&
                        qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    return logged;
}

void SqliteConnection::exec(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

void SqliteConnection::tryExec(const char* sql)
{
    sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

sqlite3_stmt* SqliteConnection::prepare(const std::string& sql)
{
    if (!m_db)
        fail("the library is not open");
    // A scan runs a few statements once per file; compiling them anew each time cost more than
    // running them.
    const auto kept = m_statements.find(sql);
    if (kept != m_statements.end())
        return kept->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK)
        fail(sql.c_str());
    m_statements.emplace(sql, statement);
    return statement;
}

bool SqliteConnection::readOnly() const
{
    return sqlite3_db_readonly(m_db, "main") != 0;
}

void SqliteConnection::checkpoint()
{
    if (m_db)
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void SqliteConnection::beginWholeRead()
{
    tryExec("PRAGMA cache_size = -2048");
}

void SqliteConnection::endWholeRead()
{
    tryExec("PRAGMA cache_size = -32768");
    sqlite3_db_release_memory(m_db);
}

size_t SqliteConnection::cacheBytes() const
{
    int used = 0;
    int highest = 0;
    sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return size_t(used);
}

int64_t SqliteConnection::fullScanSteps() const
{
    int64_t steps = 0;
    for (const auto& [sql, statement] : m_statements)
        steps += sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
    return steps;
}
