// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mediaschema.h"

#include "library/keptstatement.h"
#include "library/mediadberror.h"
#include "library/sqliteconnection.h"
#include "library/sqliterows.h"

#include <QFile>
#include <QStringList>
#include <sqlite3.h>

bool MediaSchema::readable()
{
    sqlite3_stmt* probe = nullptr;
    const int outcome =
        sqlite3_prepare_v2(m_db.handle(), "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    const bool answered = outcome == SQLITE_OK && sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    return answered;
}

void MediaSchema::create()
{
    m_db.exec("CREATE TABLE tMedia (fDirectory TEXT, fFileName TEXT, fFileSize INTEGER, fTitle TEXT, "
              "fArtist TEXT, fAlbum TEXT, fGenre TEXT, fYear TEXT, fQuality INTEGER, fSeconds INTEGER, "
              "fSha1 TEXT, fHashedSize INTEGER, fHashedTime INTEGER, fTrack INTEGER, fDisc INTEGER)");
    m_keepsTracks = true;
    createIndexes();
}

void MediaSchema::upgrade()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS tMedia (fDirectory TEXT, fFileName TEXT, fFileSize INTEGER, "
              "fTitle TEXT, fArtist TEXT, fAlbum TEXT, fGenre TEXT, fYear TEXT, fQuality INTEGER, "
              "fSeconds INTEGER)");
    addColumns();
    createIndexes();
}

QString MediaSchema::setAside(const QString& fileName)
{
    QString aside = fileName + QStringLiteral(".damaged");
    for (int n = 2; QFile::exists(aside); ++n)
        aside = fileName + QStringLiteral(".damaged%1").arg(n);
    if (!QFile::rename(fileName, aside))
        throw MediaDBError("the library file is damaged and cannot be moved aside");
    return aside;
}

void MediaSchema::createIndexes()
{
    // The lookup of a record by folder and file name, in either matching. Each index costs a
    // first scan as much as writing the record itself: a second one, on the names as they stand,
    // is no longer kept.
    m_db.exec("CREATE INDEX IF NOT EXISTS tMediaFile ON tMedia (LOWER(fDirectory), LOWER(fFileName))");
    // An older library's second index only slows its writes, and no lookup uses it: it is
    // dropped where the file can be written now, and left where it cannot (a read-only file, or
    // one another program is writing), which must still open as it did.
    if (m_db.readOnly())
        return;
    bool older = false;
    {
        const KeptStatement index{
            m_db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'tMediaPath'")};
        older = sqlite3_step(index) == SQLITE_ROW;
    }
    if (older) {
        m_db.waitWhenBusy(false);
        m_db.tryExec("DROP INDEX tMediaPath");
        m_db.waitWhenBusy(true);
    }
}

void MediaSchema::addColumns()
{
    const QStringList present = columns();
    // Added in this order, they follow the ten first columns as in a new table. The records kept
    // have NULL track and disc numbers until their files are read again (TrackFiller); records
    // stored from now on always have numbers, 0 when unknown.
    const char* const added[][2] = {{"fSha1", "ALTER TABLE tMedia ADD COLUMN fSha1 TEXT"},
                                    {"fHashedSize", "ALTER TABLE tMedia ADD COLUMN fHashedSize INTEGER"},
                                    {"fHashedTime", "ALTER TABLE tMedia ADD COLUMN fHashedTime INTEGER"},
                                    {"fTrack", "ALTER TABLE tMedia ADD COLUMN fTrack INTEGER"},
                                    {"fDisc", "ALTER TABLE tMedia ADD COLUMN fDisc INTEGER"}};
    // A library that cannot be written now (read-only, or another program writing it) is read as
    // it stands, without waiting: its rows lack what it lacks, and records added to it have no
    // track numbers.
    if (m_db.readOnly())
        return;
    m_db.waitWhenBusy(false);
    for (const auto& [name, statement] : added)
        if (!present.contains(QLatin1String(name)))
            m_db.tryExec(statement);
    m_db.waitWhenBusy(true);
    m_keepsTracks = columns().contains(QStringLiteral("fTrack"));
}

QStringList MediaSchema::columns()
{
    QStringList present;
    const KeptStatement statement{m_db.prepare("PRAGMA table_info(tMedia)")};
    while (sqlite3_step(statement) == SQLITE_ROW)
        present << ColumnText(statement, 1);
    return present;
}
