// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/namematch.h"

#include "common/localnames.h"
#include "common/textcompare.h"
#include "library/sqlitebinding.h"

#include <sqlite3.h>

std::string NameMatch::pair() const
{
    // Both matchings find the record through the one index of lowered names; the exact one then
    // compares the names as they stand. The unary plus keeps SQLite from putting the bound names
    // in place of the columns in the index's terms, which would leave it no index to use.
    return m_exact ? " WHERE LOWER(fDirectory) = LOWER(?1) AND LOWER(fFileName) = LOWER(?2)"
                     " AND +fDirectory = ?1 AND +fFileName = ?2"
                   : " WHERE LOWER(fDirectory) = ?1 AND LOWER(fFileName) = ?2";
}

void NameMatch::bindPair(sqlite3_stmt* statement, const QString& folder, const QString& fileName) const
{
    bindName(statement, 1, folder);
    bindName(statement, 2, fileName);
}

std::string NameMatch::inFolder() const
{
    // The whole table is read: the music folder holds most records, and reading them through
    // is sooner than looking each one up from an index.
    return m_exact ? " NOT INDEXED WHERE fDirectory = ?1" : " NOT INDEXED WHERE LOWER(fDirectory) = ?1";
}

std::string NameMatch::inFolders(ScanDepth depth) const
{
    if (depth == ScanDepth::TopFolder)
        return inFolder();
    // A folder beneath is one whose path begins with the folder's and a slash, compared as bytes
    // so that a name kept as a BLOB is found as well as one kept as TEXT.
    return m_exact ? " NOT INDEXED WHERE (fDirectory = ?1 OR substr(CAST(fDirectory AS BLOB), 1, ?3) = "
                     "CAST(?2 AS BLOB))"
                   : " NOT INDEXED WHERE (LOWER(fDirectory) = ?1 OR "
                     "substr(CAST(LOWER(fDirectory) AS BLOB), 1, ?3) = CAST(?2 AS BLOB))";
}

void NameMatch::bindFolders(sqlite3_stmt* statement, const QString& folder, ScanDepth depth) const
{
    bindName(statement, 1, folder);
    if (depth == ScanDepth::TopFolder)
        return;
    const QString beneath = folder + QLatin1Char('/');
    bindName(statement, 2, beneath);
    const QString compared = m_exact ? beneath : LowerAscii(beneath);
    sqlite3_bind_int64(statement, 3, EncodeFileName(compared).size());
}

std::string NameMatch::byTitle() const
{
    return m_exact ? " ORDER BY fTitle, fFileName, rowid" : " ORDER BY fTitle, LOWER(fFileName), rowid";
}

void NameMatch::bindName(sqlite3_stmt* statement, int index, const QString& name) const
{
    const QString compared = m_exact ? name : LowerAscii(name);
    if (!BindStrayName(statement, index, compared, !m_exact))
        BindText(statement, index, compared);
}
