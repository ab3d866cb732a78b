// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mymediadb.h"

#include "library/keptstatement.h"
#include "library/recordlist.h"
#include "library/recordmaker.h"
#include "library/sqlitebinding.h"
#include "library/sqliterows.h"

#include <QFile>
#include <QHash>
#include <sqlite3.h>
#include <string>

namespace {

// A folder is stored whole: a cut path names another folder, or none.
constexpr int kWhole = -1;
constexpr int kFileNameWidth = 256;
constexpr int kTitleWidth = 256;
constexpr int kArtistWidth = 128;
constexpr int kAlbumWidth = 128;
constexpr int kGenreWidth = 128;
constexpr int kYearWidth = 4;

// The table is built once, on first use; a field not in it is not a text field, and FieldWidth
// gives it 0.
const QHash<QString, int>& fieldWidths()
{
    static const QHash<QString, int> widths{
        {QStringLiteral("fDirectory"), kWhole},  {QStringLiteral("fFileName"), kFileNameWidth},
        {QStringLiteral("fTitle"), kTitleWidth}, {QStringLiteral("fArtist"), kArtistWidth},
        {QStringLiteral("fAlbum"), kAlbumWidth}, {QStringLiteral("fGenre"), kGenreWidth},
        {QStringLiteral("fYear"), kYearWidth}};
    return widths;
}

// A text cut to a field's width, never between the two halves of a character above U+FFFF.
QStringView cut(QStringView text, int width)
{
    // QStringView::left returns the whole text for a width of -1 (kWhole) or one at least its
    // length, so nothing is chopped then.
    QStringView kept = text.left(width);
    // For example, a 300-unit title whose 256th unit is a high surrogate keeps 255 units, dropping
    // the half character rather than storing it alone.
    if (kept.size() < text.size() && !kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    return kept;
}

} // namespace

TMyMediaDB::TMyMediaDB() = default;

TMyMediaDB::~TMyMediaDB() = default;

int TMyMediaDB::FieldWidth(const QString& field)
{
    return fieldWidths().value(field, 0);
}

// Closing ends any open transaction with the connection, so the batch depth starts again at zero.
void TMyMediaDB::close()
{
    m_db.close();
    m_batchDepth = 0;
}

void TMyMediaDB::open()
{
    // Closing first lets open be called on an open connection without leaving the old one behind.
    close();
    m_db.open(m_fileName);
}

void TMyMediaDB::OpenConnection(const QString& fileName, std::function<bool()> keepWaiting)
{
    m_fileName = fileName;
    // Unlike OpenDatabase, a missing file throws here and nothing is created.
    if (!QFile::exists(fileName))
        throw MediaDBError("the library file is missing");
    m_batchDepth = 0;
    m_db.openFurther(fileName, std::move(keepWaiting));
}

void TMyMediaDB::Checkpoint()
{
    m_db.checkpoint();
}

size_t TMyMediaDB::CacheBytes() const
{
    return m_db.cacheBytes();
}

int64_t TMyMediaDB::FullScanSteps() const
{
    return m_db.fullScanSteps();
}

void TMyMediaDB::OpenDatabase(const QString& fileName)
{
    m_fileName = fileName;
    // A missing file gets a new, empty library.
    if (!QFile::exists(fileName)) {
        CreateMediaTable();
        return;
    }
    open();
    // A file that opens but cannot be read as a library is closed, renamed aside under the name
    // setAside returns, and replaced by a new one.
    if (!m_schema.readable()) {
        close();
        const QString aside = MediaSchema::setAside(fileName);
        qWarning("Tavrin: the library file was damaged; it was kept as %s and a new one started",
                 qPrintable(aside));
        CreateMediaTable();
        return;
    }
    // A readable library is brought up to the current schema.
    m_schema.upgrade();
}

void TMyMediaDB::CreateMediaTable()
{
    close();
    // Whatever the file held is deleted before the table is made, so this empties an existing
    // library.
    QFile::remove(m_fileName);
    open();
    m_schema.create();
}

void TMyMediaDB::BeginBatch()
{
    // A transaction that read first and meant to write later would fail outright, without
    // waiting, once another connection wrote in between.
    if (m_batchDepth == 0)
        m_db.exec("BEGIN IMMEDIATE");
    // Batches nest: only the outermost BeginBatch starts the transaction, and each inner one only
    // deepens the count.
    ++m_batchDepth;
}

void TMyMediaDB::EndBatch()
{
    // An EndBatch with no batch open does nothing; only the one that brings the depth back to zero
    // commits.
    if (m_batchDepth > 0 && --m_batchDepth == 0)
        m_db.exec("COMMIT");
}

std::vector<MediaRecord> TMyMediaDB::records(sqlite3_stmt* statement)
{
    std::vector<MediaRecord> found;
    RecordMaker maker;
    // One RecordMaker serves every row of the statement.
    ReadMediaFields(m_db, statement, nullptr, [&](const MediaFields& f) { found.push_back(maker.make(f)); });
    return found;
}

std::vector<MediaRecord> TMyMediaDB::FindMedia(const QString& folder, const QString& fileName)
{
    // The WHERE clause comes from m_names and matches the pair exactly or, when names are
    // case-insensitive, folded for A to Z.
    const KeptStatement statement{m_db.prepare("SELECT * FROM tMedia" + m_names.pair())};
    m_names.bindPair(statement, folder, fileName);
    return records(statement);
}

std::vector<MediaRecord> TMyMediaDB::SelectFolderMedia(const QString& folder, ScanDepth depth)
{
    RecordList list;
    // The list collects the records as the table keeps them, and take returns them in the title
    // order the positions give.
    return list.take(ReadFolderMedia(folder, list, depth));
}

std::vector<uint32_t> TMyMediaDB::ReadFolderMedia(const QString& folder, MediaSink& sink, ScanDepth depth)
{
    return m_folderRead.read(folder, sink, depth);
}

std::vector<std::pair<QString, QString>> TMyMediaDB::SelectFolderFiles(const QString& folder, ScanDepth depth)
{
    const KeptStatement statement{
        m_db.prepare("SELECT fDirectory, fFileName FROM tMedia" + m_names.inFolders(depth))};
    m_names.bindFolders(statement, folder, depth);
    std::vector<std::pair<QString, QString>> files;
    int outcome = SQLITE_ROW;
    // Stepping stops at the first outcome that is not a row; anything but SQLITE_DONE then is an
    // error.
    while ((outcome = sqlite3_step(statement)) == SQLITE_ROW)
        files.emplace_back(ColumnText(statement, 0, NameOf), ColumnText(statement, 1, NameOf));
    if (outcome != SQLITE_DONE)
        m_db.fail("reading the library");
    return files;
}

QStringList TMyMediaDB::SelectFolderNames(const QString& folder)
{
    const KeptStatement statement{m_db.prepare("SELECT fFileName FROM tMedia" + m_names.inFolder())};
    m_names.bindName(statement, 1, folder);
    return ReadTexts(m_db, statement, NameOf);
}

std::vector<MediaRecord> TMyMediaDB::SelectAllMedia()
{
    const KeptStatement statement{m_db.prepare("SELECT * FROM tMedia ORDER BY fTitle")};
    return records(statement);
}

QStringList TMyMediaDB::distinct(const char* field)
{
    // The field name becomes part of the statement itself; only the three fixed names in
    // SelectArtists, SelectAlbums and SelectGenres reach it.
    const std::string sql = std::string("SELECT DISTINCT ") + field + " FROM tMedia ORDER BY " + field;
    const KeptStatement statement{m_db.prepare(sql)};
    return ReadTexts(m_db, statement, TextOf);
}

QStringList TMyMediaDB::SelectArtists()
{
    return distinct("fArtist");
}

QStringList TMyMediaDB::SelectAlbums()
{
    return distinct("fAlbum");
}

QStringList TMyMediaDB::SelectGenres()
{
    return distinct("fGenre");
}

bool TMyMediaDB::AddMedia(const MediaRecord& r)
{
    // A pair already stored returns false and nothing is added; check and insert are two
    // statements, in one transaction only inside a batch.
    if (!FindMedia(r.fDirectory, r.fFileName).empty())
        return false;
    AppendMedia(r);
    return true;
}

void TMyMediaDB::AppendMedia(const MediaRecord& r)
{
    // The columns are named: older libraries gain further columns at the end.
    const bool tracks = m_schema.keepsTracks();
    const KeptStatement statement{m_db.prepare(
        tracks
            ? "INSERT INTO tMedia (fDirectory, fFileName, fFileSize, fTitle, fArtist, fAlbum, fGenre, fYear, "
              "fQuality, fSeconds, fTrack, fDisc) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"
            : "INSERT INTO tMedia (fDirectory, fFileName, fFileSize, fTitle, fArtist, fAlbum, fGenre, fYear, "
              "fQuality, fSeconds) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")};
    // The record outlives the step, so its texts may be bound as they are held.
    if (!BindStrayName(statement, 1, r.fDirectory, false))
        BindKeptText(statement, 1, r.fDirectory);
    // The file name is cut to 256 characters before either way of binding it.
    const QStringView fileName = cut(r.fFileName, kFileNameWidth);
    if (!BindStrayName(statement, 2, fileName, false))
        BindKeptText(statement, 2, fileName);
    sqlite3_bind_int(statement, 3, r.fFileSize);
    BindKeptText(statement, 4, cut(r.fTitle, kTitleWidth));
    BindKeptText(statement, 5, cut(r.fArtist, kArtistWidth));
    BindKeptText(statement, 6, cut(r.fAlbum, kAlbumWidth));
    BindKeptText(statement, 7, cut(r.fGenre, kGenreWidth));
    BindKeptText(statement, 8, cut(r.fYear, kYearWidth));
    sqlite3_bind_int(statement, 9, r.fQuality);
    sqlite3_bind_int(statement, 10, r.fSeconds);
    if (tracks) {
        sqlite3_bind_int(statement, 11, r.fTrack);
        sqlite3_bind_int(statement, 12, r.fDisc);
    }
    // Anything but SQLITE_DONE, such as a violated constraint, fails through m_db and throws.
    if (sqlite3_step(statement) != SQLITE_DONE)
        m_db.fail("adding to the library");
}

void TMyMediaDB::DeleteMedia(const QString& folder, const QString& fileName)
{
    const KeptStatement statement{m_db.prepare("DELETE FROM tMedia" + m_names.pair())};
    m_names.bindPair(statement, folder, fileName);
    if (sqlite3_step(statement) != SQLITE_DONE)
        m_db.fail("deleting from the library");
}

void TMyMediaDB::UpdateMediaField(const QString& folder, const QString& fileName, const QString& field,
                                  const QString& value)
{
    // The field name becomes part of the statement, so only the table's text fields pass.
    const int width = FieldWidth(field);
    // A field outside the width table throws before any statement is built, e.g. "fSeconds", so no
    // unchecked name reaches the SQL.
    if (width == 0)
        throw MediaDBError("not a text field of the library: " + field.toStdString());
    const KeptStatement statement{
        m_db.prepare("UPDATE tMedia SET " + field.toStdString() + " = ?3" + m_names.pair())};
    m_names.bindPair(statement, folder, fileName);
    // Only the folder and the file name may be bound by BindStrayName; every other field is bound
    // as text.
    const bool name = width == kWhole || field == QLatin1String("fFileName");
    // For fDirectory, cut with kWhole keeps the value whole.
    if (!name || !BindStrayName(statement, 3, cut(value, width), false))
        BindText(statement, 3, cut(value, width));
    if (sqlite3_step(statement) != SQLITE_DONE)
        m_db.fail("updating the library");
}

void TMyMediaDB::UpdateMediaHash(const QString& folder, const QString& fileName, const QString& sha1,
                                 int64_t hashedSize, int64_t hashedTime)
{
    const KeptStatement statement{
        m_db.prepare("UPDATE tMedia SET fSha1 = ?3, fHashedSize = ?4, fHashedTime = ?5" + m_names.pair())};
    m_names.bindPair(statement, folder, fileName);
    BindText(statement, 3, sha1);
    sqlite3_bind_int64(statement, 4, hashedSize);
    sqlite3_bind_int64(statement, 5, hashedTime);
    if (sqlite3_step(statement) != SQLITE_DONE)
        m_db.fail("updating the library");
}

void TMyMediaDB::UpdateMediaTrack(const QString& folder, const QString& fileName, int32_t track)
{
    const KeptStatement statement{m_db.prepare("UPDATE tMedia SET fTrack = ?3" + m_names.pair())};
    m_names.bindPair(statement, folder, fileName);
    sqlite3_bind_int(statement, 3, track);
    if (sqlite3_step(statement) != SQLITE_DONE)
        m_db.fail("updating the library");
}

std::vector<UnnumberedRecord> TMyMediaDB::SelectUnnumbered()
{
    const KeptStatement statement{
        m_db.prepare("SELECT rowid, fDirectory, fFileName FROM tMedia WHERE fTrack IS NULL")};
    std::vector<UnnumberedRecord> found;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        found.push_back({sqlite3_column_int64(statement, 0), ColumnText(statement, 1, NameOf),
                         ColumnText(statement, 2, NameOf)});
    if (step != SQLITE_DONE)
        m_db.fail("reading the library");
    return found;
}

void TMyMediaDB::FillTrackNumbers(int64_t id, int32_t track, int32_t disc)
{
    const KeptStatement statement{
        m_db.prepare("UPDATE tMedia SET fTrack = ?2, fDisc = ?3 WHERE rowid = ?1 AND fTrack IS NULL")};
    sqlite3_bind_int64(statement, 1, id);
    sqlite3_bind_int(statement, 2, track);
    sqlite3_bind_int(statement, 3, disc);
    if (sqlite3_step(statement) != SQLITE_DONE)
        m_db.fail("updating the library");
}

void TMyMediaDB::UpdateMediaDetails(const QString& folder, const QString& fileName, const QString& title,
                                    const QString& artist, const QString& album, const QString& genre,
                                    const QString& year)
{
    const std::string sql = std::string("UPDATE tMedia SET fTitle = ?3, fArtist = ?4, fAlbum = ?5, "
                                        "fGenre = ?6, fYear = ?7") +
                            m_names.pair();
    const KeptStatement statement{m_db.prepare(sql)};
    m_names.bindPair(statement, folder, fileName);
    // Each detail is cut to its field's width, as AppendMedia cuts it, so an update never stores a
    // text longer than an append would.
    BindText(statement, 3, cut(title, kTitleWidth));
    BindText(statement, 4, cut(artist, kArtistWidth));
    BindText(statement, 5, cut(album, kAlbumWidth));
    BindText(statement, 6, cut(genre, kGenreWidth));
    BindText(statement, 7, cut(year, kYearWidth));
    if (sqlite3_step(statement) != SQLITE_DONE)
        m_db.fail("updating the library");
}
