// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mymediadb.h"

#include "common/localnames.h"
#include "common/textcompare.h"
#include "common/utf8.h"
#include "library/mediafieldqueue.h"
#include "library/titleorder.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <chrono>
#include <numeric>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace {

// Readies a kept statement for its next use on every way out.
struct Statement {
    sqlite3_stmt* handle;
    ~Statement()
    {
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
    }
    operator sqlite3_stmt*() const { return handle; }
};

// How long a statement waits for another program's write to end, in steps of a millisecond.
constexpr int kBusyMilliseconds = 2000;
// A folder is stored whole: a cut path names another folder, or none.
constexpr int kWhole = -1;
constexpr int kFileNameWidth = 256;
constexpr int kTitleWidth = 256;
constexpr int kArtistWidth = 128;
constexpr int kAlbumWidth = 128;
constexpr int kGenreWidth = 128;
constexpr int kYearWidth = 4;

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
    QStringView kept = text.left(width);
    if (kept.size() < text.size() && !kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    return kept;
}

void bindText(sqlite3_stmt* statement, int index, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Binds a text as the UTF-16 it is held in, which SQLite converts once, where the common way
// converts it and then has SQLite copy it. A text with surrogates goes the common way, so that a
// lone one is stored as every other text stores it.
void bindKeptText(sqlite3_stmt* statement, int index, QStringView text)
{
    // A null text has no characters to point at, and SQLite would take the null pointer for
    // NULL: it is stored as the empty text every other way stores it.
    if (text.isNull()) {
        sqlite3_bind_text(statement, index, "", 0, SQLITE_STATIC);
        return;
    }
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
    if (plain)
        sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
    else
        bindText(statement, index, text);
}

// A folder or file name with bytes that are not UTF-8 is kept as a BLOB of those bytes: SQLite
// keeps them as they are, and a name in UTF-8, kept as TEXT as it always was, never equals one.
// Where names are compared lowered, the bytes are bound as the TEXT that LOWER() makes of either.
// False for a name in UTF-8, left for the caller to bind as text.
bool bindStrayName(sqlite3_stmt* statement, int index, QStringView name, bool lowered)
{
    if (!HasStrayBytes(name))
        return false;
    const QByteArray bytes = EncodeFileName(name);
    if (lowered || !HasStrayBytes(DecodeFileName({bytes.constData(), size_t(bytes.size())})))
        sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    return true;
}

// A column's value as text, as SQLite holds it, in UTF-8; a view of nothing for NULL. Read once,
// it is converted and checked without asking SQLite again.
std::string_view valueBytes(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, size_t(sqlite3_value_bytes(value))) : std::string_view();
}

QString textOf(std::string_view bytes)
{
    return bytes.data() ? QString::fromUtf8(bytes.data(), qsizetype(bytes.size())) : QString();
}

// A folder or file name as its bytes read, whether kept as TEXT or as a BLOB.
QString nameOf(std::string_view bytes)
{
    return bytes.data() ? DecodeFileName(bytes) : QString();
}

QString columnText(sqlite3_stmt* statement, int column, QString (*convert)(std::string_view) = textOf)
{
    return convert(valueBytes(sqlite3_column_value(statement, column)));
}

// A column whose values recur over many rows (a folder, an artist, an album): each value is
// converted and stored once, and its text shared by every row that has it. Past a bound, further
// values are converted as they come and not kept, so a column of unique values keeps no table.
class SharedTexts {
public:
    explicit SharedTexts(QString (*convert)(std::string_view) = textOf) : m_convert(convert) {}

    QString read(std::string_view bytes)
    {
        if (!bytes.data())
            return {};
        // Neighbouring records mostly take turns among a few values (an artist, another file's
        // artist, none): the values read last are looked at before the table.
        for (const Texts::const_iterator& recent : m_recent)
            if (recent != m_texts.end() && recent->first == bytes)
                return recent->second;
        const auto known = m_texts.find(bytes);
        if (known != m_texts.end()) {
            remember(known);
            return known->second;
        }
        QString converted = m_convert(bytes);
        if (m_texts.size() < kMostValues)
            remember(m_texts.emplace(std::string(bytes), converted).first);
        return converted;
    }

private:
    static constexpr size_t kMostValues = 50000;
    using Texts = std::unordered_map<std::string, QString, BytesHash, std::equal_to<>>;
    void remember(Texts::const_iterator value)
    {
        m_recent[m_nextRecent] = value;
        m_nextRecent = (m_nextRecent + 1) % m_recent.size();
    }

    QString (*m_convert)(std::string_view);
    Texts m_texts;
    // Rehashing moves no element, so those read last stay where they are.
    std::array<Texts::const_iterator, 4> m_recent{m_texts.end(), m_texts.end(), m_texts.end(), m_texts.end()};
    size_t m_nextRecent = 0;
};

// Makes records of the fields read, converting each recurring text once.
class RecordMaker {
public:
    MediaRecord make(const MediaFields& f)
    {
        MediaRecord r;
        r.fDirectory = m_folder.read(f.folder);
        r.fFileName = nameOf(f.fileName);
        r.fFileSize = f.fileSize;
        r.fTitle = textOf(f.title);
        r.fArtist = m_artist.read(f.artist);
        r.fAlbum = m_album.read(f.album);
        r.fGenre = m_genre.read(f.genre);
        r.fYear = m_year.read(f.year);
        r.fQuality = f.quality;
        r.fSeconds = f.seconds;
        r.fSha1 = textOf(f.sha1);
        r.fHashedSize = f.hashedSize;
        r.fHashedTime = f.hashedTime;
        return r;
    }

private:
    SharedTexts m_folder{nameOf};
    SharedTexts m_artist, m_album, m_genre, m_year;
};

} // namespace

TMyMediaDB::TMyMediaDB() = default;

TMyMediaDB::~TMyMediaDB()
{
    close();
}

std::string TMyMediaDB::match() const
{
    // Both matchings find the record through the one index of lowered names; the exact one then
    // compares the names as they stand. The unary plus keeps SQLite from putting the bound names
    // in place of the columns in the index's terms, which would leave it no index to use.
    return m_exactNames ? " WHERE LOWER(fDirectory) = LOWER(?1) AND LOWER(fFileName) = LOWER(?2)"
                          " AND +fDirectory = ?1 AND +fFileName = ?2"
                        : " WHERE LOWER(fDirectory) = ?1 AND LOWER(fFileName) = ?2";
}

void TMyMediaDB::bindPair(sqlite3_stmt* statement, const QString& folder, const QString& fileName) const
{
    bindName(statement, 1, folder);
    bindName(statement, 2, fileName);
}

std::string TMyMediaDB::inFolder() const
{
    // The whole table is read: the music folder holds most records, and reading them through
    // is sooner than looking each one up from an index.
    return m_exactNames ? " NOT INDEXED WHERE fDirectory = ?1" : " NOT INDEXED WHERE LOWER(fDirectory) = ?1";
}

void TMyMediaDB::bindName(sqlite3_stmt* statement, int index, const QString& name) const
{
    const QString compared = m_exactNames ? name : LowerAscii(name);
    if (!bindStrayName(statement, index, compared, !m_exactNames))
        bindText(statement, index, compared);
}

int TMyMediaDB::FieldWidth(const QString& field)
{
    return fieldWidths().value(field, 0);
}

void TMyMediaDB::fail(const char* what)
{
    throw MediaDBError(std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "no database"));
}

void TMyMediaDB::close()
{
    for (const auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    // The library's own connection leaves the file with a rollback journal again, as it was: a
    // log in a folder that became read-only since could not be read. That waits for no other
    // connection still open; a further connection of this program leaves it alone.
    if (m_db && !m_keepWaiting) {
        waitWhenBusy(false);
        sqlite3_exec(m_db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    }
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_batchDepth = 0;
}

void TMyMediaDB::open()
{
    close();
    const QByteArray path = QFile::encodeName(m_fileName);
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
    sqlite3_exec(m_db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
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
        sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    // The log is cut back after a checkpoint rather than kept at the size a first scan gave it.
    sqlite3_exec(m_db, "PRAGMA journal_size_limit = 4194304", nullptr, nullptr, nullptr);
    // Copying the log into the file costs a flush: the hasher's connection does it, away from the
    // window's thread (and closing the last connection copies what is left).
    sqlite3_exec(m_db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
}

void TMyMediaDB::waitWhenBusy(bool wait)
{
    // Short steps: a write of the window's thread that meets one of the hasher's small
    // transactions goes on as soon as it ends, rather than after the next of SQLite's growing waits.
    const auto retry = [](void* self, int tries) {
        const auto& keepWaiting = static_cast<TMyMediaDB*>(self)->m_keepWaiting;
        if (keepWaiting ? !keepWaiting() : tries >= kBusyMilliseconds)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    };
    sqlite3_busy_handler(m_db, wait ? +retry : nullptr, this);
}

bool TMyMediaDB::switchToWriteAheadLog()
{
    // The pragma answers with the mode the file is in afterwards.
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(m_db, "PRAGMA journal_mode = WAL", -1, &mode, nullptr);
    const bool logged = sqlite3_step(mode) == SQLITE_ROW &&
                        qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    return logged;
}

void TMyMediaDB::OpenConnection(const QString& fileName, std::function<bool()> keepWaiting)
{
    m_fileName = fileName;
    if (!QFile::exists(fileName))
        throw MediaDBError("the library file is missing");
    m_keepWaiting = std::move(keepWaiting);
    open();
    exec("PRAGMA wal_autocheckpoint = 1000");
    // Its writes touch a few pages each: the cache a scan needs would only fill up here over a
    // long hashing, to as much memory again as the list.
    exec("PRAGMA cache_size = -2048");
}

void TMyMediaDB::Checkpoint()
{
    if (m_db)
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void TMyMediaDB::exec(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

sqlite3_stmt* TMyMediaDB::prepare(const std::string& sql)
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

void TMyMediaDB::beginWholeRead()
{
    sqlite3_exec(m_db, "PRAGMA cache_size = -2048", nullptr, nullptr, nullptr);
}

void TMyMediaDB::endWholeRead()
{
    sqlite3_exec(m_db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    sqlite3_db_release_memory(m_db);
}

size_t TMyMediaDB::CacheBytes() const
{
    int used = 0;
    int highest = 0;
    sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return size_t(used);
}

int64_t TMyMediaDB::FullScanSteps() const
{
    int64_t steps = 0;
    for (const auto& [sql, statement] : m_statements)
        steps += sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
    return steps;
}

void TMyMediaDB::OpenDatabase(const QString& fileName)
{
    m_fileName = fileName;
    if (!QFile::exists(fileName)) {
        CreateMediaTable();
        return;
    }
    open();
    // A file that is not a database answers its first question with an error.
    sqlite3_stmt* probe = nullptr;
    const int outcome = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    const bool readable = outcome == SQLITE_OK && sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    if (!readable) {
        close();
        QString aside = fileName + QStringLiteral(".damaged");
        for (int n = 2; QFile::exists(aside); ++n)
            aside = fileName + QStringLiteral(".damaged%1").arg(n);
        if (!QFile::rename(fileName, aside))
            throw MediaDBError("the library file is damaged and cannot be moved aside");
        qWarning("Tavrin: the library file was damaged; it was kept as %s and a new one started",
                 qPrintable(aside));
        CreateMediaTable();
        return;
    }
    // An empty file, or a database without the table, gets the table.
    exec("CREATE TABLE IF NOT EXISTS tMedia (fDirectory TEXT, fFileName TEXT, fFileSize INTEGER, "
         "fTitle TEXT, fArtist TEXT, fAlbum TEXT, fGenre TEXT, fYear TEXT, fQuality INTEGER, "
         "fSeconds INTEGER)");
    addHashColumns();
    createIndexes();
}

void TMyMediaDB::createIndexes()
{
    // The lookup of a record by folder and file name, in either matching. Each index costs a
    // first scan as much as writing the record itself: a second one, on the names as they stand,
    // is no longer kept.
    exec("CREATE INDEX IF NOT EXISTS tMediaFile ON tMedia (LOWER(fDirectory), LOWER(fFileName))");
    // An older library's second index only slows its writes, and no lookup uses it: it is
    // dropped where the file can be written now, and left where it cannot (a read-only file, or
    // one another program is writing), which must still open as it did.
    if (sqlite3_db_readonly(m_db, "main") != 0)
        return;
    bool older = false;
    {
        const Statement index{
            prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'tMediaPath'")};
        older = sqlite3_step(index) == SQLITE_ROW;
    }
    if (older) {
        waitWhenBusy(false);
        sqlite3_exec(m_db, "DROP INDEX tMediaPath", nullptr, nullptr, nullptr);
        waitWhenBusy(true);
    }
}

void TMyMediaDB::CreateMediaTable()
{
    close();
    QFile::remove(m_fileName);
    open();
    exec("CREATE TABLE tMedia (fDirectory TEXT, fFileName TEXT, fFileSize INTEGER, fTitle TEXT, "
         "fArtist TEXT, fAlbum TEXT, fGenre TEXT, fYear TEXT, fQuality INTEGER, fSeconds INTEGER, "
         "fSha1 TEXT, fHashedSize INTEGER, fHashedTime INTEGER)");
    createIndexes();
}

void TMyMediaDB::addHashColumns()
{
    QStringList present;
    {
        const Statement columns{prepare("PRAGMA table_info(tMedia)")};
        while (sqlite3_step(columns) == SQLITE_ROW)
            present << columnText(columns, 1);
    }
    // Added in this order, they follow the ten first columns as in a new table.
    const char* const added[][2] = {{"fSha1", "ALTER TABLE tMedia ADD COLUMN fSha1 TEXT"},
                                    {"fHashedSize", "ALTER TABLE tMedia ADD COLUMN fHashedSize INTEGER"},
                                    {"fHashedTime", "ALTER TABLE tMedia ADD COLUMN fHashedTime INTEGER"}};
    for (const auto& [name, statement] : added)
        if (!present.contains(QLatin1String(name)))
            exec(statement);
}

void TMyMediaDB::BeginBatch()
{
    // A transaction that read first and meant to write later would fail outright, without
    // waiting, once another connection wrote in between.
    if (m_batchDepth == 0)
        exec("BEGIN IMMEDIATE");
    ++m_batchDepth;
}

void TMyMediaDB::EndBatch()
{
    if (m_batchDepth > 0 && --m_batchDepth == 0)
        exec("COMMIT");
}

std::vector<MediaRecord> TMyMediaDB::records(sqlite3_stmt* statement)
{
    std::vector<MediaRecord> found;
    RecordMaker maker;
    readFields(statement, nullptr, [&](const MediaFields& f) { found.push_back(maker.make(f)); });
    return found;
}

void TMyMediaDB::readFields(sqlite3_stmt* statement, bool* unsortable,
                            const std::function<void(const MediaFields&)>& take)
{
    // A column is taken as a value, whose type, text and length are then read without the
    // checks each column call makes again: a tenth of a list load went to those. The values are
    // used on this thread only, while the row stands.
    const auto value = [statement](int column) { return sqlite3_column_value(statement, column); };
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        sqlite3_value* const fileName = value(1);
        sqlite3_value* const title = value(3);
        // The type is the one stored only until a text is read.
        const bool texts =
            !unsortable || (sqlite3_value_type(fileName) == SQLITE_TEXT && sqlite3_value_type(title) == SQLITE_TEXT);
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
        f.sha1 = valueBytes(value(10));
        f.hashedSize = sqlite3_column_int64(statement, 11);
        f.hashedTime = sqlite3_column_int64(statement, 12);
        take(f);
    }
    if (step != SQLITE_DONE)
        fail("reading the library");
}

void TMyMediaDB::readFieldsAside(sqlite3_stmt* statement, bool* unsortable,
                                 const std::function<void(const MediaFields&)>& take)
{
    // The connection is used by the reading thread alone until it is joined.
    struct Stopped {};
    MediaFieldQueue queue;
    std::thread reader([&] {
        try {
            readFields(statement, unsortable, [&queue](const MediaFields& f) {
                if (!queue.push(f))
                    throw Stopped();
            });
            queue.close();
        } catch (const Stopped&) {
            queue.close();
        } catch (...) {
            queue.close(std::current_exception());
        }
    });
    const auto joined = qScopeGuard([&] {
        queue.cancel();
        reader.join();
    });
    queue.drain(take);
}

std::vector<MediaRecord> TMyMediaDB::FindMedia(const QString& folder, const QString& fileName)
{
    const Statement statement{prepare("SELECT * FROM tMedia" + match())};
    bindPair(statement, folder, fileName);
    return records(statement);
}

namespace {

// Keeps the records of a read in the order they come.
class RecordList final : public MediaSink {
public:
    void Expect(size_t count) override
    {
        records.clear();
        records.reserve(count);
        m_texts.clear();
    }
    void Take(const MediaFields& fields) override
    {
        records.push_back(m_maker.make(fields));
        // A sorted read stops at the first title or name that is not plain UTF-8: these are.
        m_texts.emplace_back(fields.title, fields.fileName);
    }
    std::string_view Title(size_t at) const override { return m_texts[at].first; }
    std::string_view FileName(size_t at) const override { return m_texts[at].second; }

    std::vector<MediaRecord> records;

private:
    RecordMaker m_maker;
    // Each record's title and file name in UTF-8, for sorting.
    std::vector<std::pair<std::string, std::string>> m_texts;
};

} // namespace

std::vector<MediaRecord> TMyMediaDB::SelectFolderMedia(const QString& folder)
{
    RecordList list;
    const std::vector<uint32_t> byTitle = ReadFolderMedia(folder, list);
    std::vector<MediaRecord> sorted;
    sorted.reserve(byTitle.size());
    for (uint32_t at : byTitle)
        sorted.push_back(std::move(list.records[at]));
    return sorted;
}

std::vector<uint32_t> TMyMediaDB::ReadFolderMedia(const QString& folder, MediaSink& sink)
{
    // Sorting the records here is sooner than having SQLite copy every row into its sorter. The
    // table gives them in the order they were stored, the last tie-break.
    const Statement statement{prepare("SELECT * FROM tMedia" + inFolder())};
    bindName(statement, 1, folder);
    beginWholeRead();
    const auto ended = qScopeGuard([this] { endWholeRead(); });
    bool unsortable = false;
    const size_t expected = expectedCount();
    TitleOrder order(!m_exactNames);
    order.reserve(expected);
    sink.Expect(expected);
    readFieldsAside(statement, &unsortable, [&](const MediaFields& f) {
        order.add(f.title, f.fileName);
        sink.Take(f);
    });
    if (unsortable)
        return sortedBySqlite(folder, sink);
    return order.sorted(sink);
}

std::vector<uint32_t> TMyMediaDB::sortedBySqlite(const QString& folder, MediaSink& sink)
{
    const Statement statement{prepare(
        "SELECT * FROM tMedia" + inFolder() +
        (m_exactNames ? " ORDER BY fTitle, fFileName, rowid" : " ORDER BY fTitle, LOWER(fFileName), rowid"))};
    bindName(statement, 1, folder);
    sink.Expect(expectedCount());
    uint32_t count = 0;
    readFields(statement, nullptr, [&](const MediaFields& f) {
        sink.Take(f);
        ++count;
    });
    std::vector<uint32_t> byTitle(count);
    std::iota(byTitle.begin(), byTitle.end(), 0u);
    return byTitle;
}

size_t TMyMediaDB::expectedCount()
{
    // SQLite finds the highest rowid at the end of the table's tree, where a count would walk
    // every page of an index. Records removed leave it above the count; a rowid set by another
    // program may be far above it, so room is made for a few million at most.
    constexpr int64_t kMostExpected = 4'000'000;
    const Statement statement{prepare("SELECT max(rowid) FROM tMedia")};
    const int64_t highest = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    return size_t(std::clamp<int64_t>(highest, 0, kMostExpected));
}

QStringList TMyMediaDB::SelectFolderNames(const QString& folder)
{
    const Statement statement{prepare("SELECT fFileName FROM tMedia" + inFolder())};
    bindName(statement, 1, folder);
    return texts(statement, nameOf);
}

std::vector<MediaRecord> TMyMediaDB::SelectAllMedia()
{
    const Statement statement{prepare("SELECT * FROM tMedia ORDER BY fTitle")};
    return records(statement);
}

QStringList TMyMediaDB::texts(sqlite3_stmt* statement, QString (*convert)(std::string_view))
{
    QStringList values;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        values << columnText(statement, 0, convert);
    if (step != SQLITE_DONE)
        fail("reading the library");
    return values;
}

QStringList TMyMediaDB::distinct(const char* field)
{
    const std::string sql = std::string("SELECT DISTINCT ") + field + " FROM tMedia ORDER BY " + field;
    const Statement statement{prepare(sql)};
    return texts(statement, textOf);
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
    if (!FindMedia(r.fDirectory, r.fFileName).empty())
        return false;
    AppendMedia(r);
    return true;
}

void TMyMediaDB::AppendMedia(const MediaRecord& r)
{
    // The columns are named: older libraries gain further columns at the end.
    const Statement statement{
        prepare("INSERT INTO tMedia (fDirectory, fFileName, fFileSize, fTitle, fArtist, fAlbum, fGenre, "
                "fYear, fQuality, fSeconds) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")};
    // The record outlives the step, so its texts may be bound as they are held.
    if (!bindStrayName(statement, 1, r.fDirectory, false))
        bindKeptText(statement, 1, r.fDirectory);
    const QStringView fileName = cut(r.fFileName, kFileNameWidth);
    if (!bindStrayName(statement, 2, fileName, false))
        bindKeptText(statement, 2, fileName);
    sqlite3_bind_int(statement, 3, r.fFileSize);
    bindKeptText(statement, 4, cut(r.fTitle, kTitleWidth));
    bindKeptText(statement, 5, cut(r.fArtist, kArtistWidth));
    bindKeptText(statement, 6, cut(r.fAlbum, kAlbumWidth));
    bindKeptText(statement, 7, cut(r.fGenre, kGenreWidth));
    bindKeptText(statement, 8, cut(r.fYear, kYearWidth));
    sqlite3_bind_int(statement, 9, r.fQuality);
    sqlite3_bind_int(statement, 10, r.fSeconds);
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail("adding to the library");
}

void TMyMediaDB::DeleteMedia(const QString& folder, const QString& fileName)
{
    const Statement statement{prepare("DELETE FROM tMedia" + match())};
    bindPair(statement, folder, fileName);
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail("deleting from the library");
}

void TMyMediaDB::UpdateMediaField(const QString& folder, const QString& fileName, const QString& field,
                                  const QString& value)
{
    // The field name becomes part of the statement, so only the table's text fields pass.
    const int width = FieldWidth(field);
    if (width == 0)
        throw MediaDBError("not a text field of the library: " + field.toStdString());
    const Statement statement{prepare("UPDATE tMedia SET " + field.toStdString() + " = ?3" + match())};
    bindPair(statement, folder, fileName);
    const bool name = width == kWhole || field == QLatin1String("fFileName");
    if (!name || !bindStrayName(statement, 3, cut(value, width), false))
        bindText(statement, 3, cut(value, width));
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail("updating the library");
}

void TMyMediaDB::UpdateMediaHash(const QString& folder, const QString& fileName, const QString& sha1,
                                 int64_t hashedSize, int64_t hashedTime)
{
    const Statement statement{
        prepare(("UPDATE tMedia SET fSha1 = ?3, fHashedSize = ?4, fHashedTime = ?5" + match()).c_str())};
    bindPair(statement, folder, fileName);
    bindText(statement, 3, sha1);
    sqlite3_bind_int64(statement, 4, hashedSize);
    sqlite3_bind_int64(statement, 5, hashedTime);
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail("updating the library");
}

void TMyMediaDB::UpdateMediaDetails(const QString& folder, const QString& fileName, const QString& title,
                                    const QString& artist, const QString& album, const QString& genre,
                                    const QString& year)
{
    const std::string sql = std::string("UPDATE tMedia SET fTitle = ?3, fArtist = ?4, fAlbum = ?5, "
                                        "fGenre = ?6, fYear = ?7") +
                            match();
    const Statement statement{prepare(sql)};
    bindPair(statement, folder, fileName);
    bindText(statement, 3, cut(title, kTitleWidth));
    bindText(statement, 4, cut(artist, kArtistWidth));
    bindText(statement, 5, cut(album, kAlbumWidth));
    bindText(statement, 6, cut(genre, kGenreWidth));
    bindText(statement, 7, cut(year, kYearWidth));
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail("updating the library");
}
