// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One record of the library: one music file, its folder and name as DecodeFileName reads their
// bytes.
struct MediaRecord {
    QString fDirectory;
    QString fFileName;
    int32_t fFileSize = 0;
    QString fTitle;
    QString fArtist;
    QString fAlbum;
    QString fGenre;
    QString fYear;
    int32_t fQuality = 0;
    int32_t fSeconds = 0;
    // The file's SHA-1 as "urn:sha1:..." (empty until it was hashed), and the size and
    // modification time (seconds since 1970) the file had when it was hashed.
    QString fSha1;
    int64_t fHashedSize = 0;
    int64_t fHashedTime = 0;
};

// One record as SQLite holds it, its texts in UTF-8 where SQLite keeps them (a folder or file name
// as its bytes), valid only until the next record is read; a NULL text is a view of nothing.
struct MediaFields {
    std::string_view folder;
    std::string_view fileName;
    int32_t fileSize = 0;
    std::string_view title;
    std::string_view artist;
    std::string_view album;
    std::string_view genre;
    std::string_view year;
    int32_t quality = 0;
    int32_t seconds = 0;
    std::string_view sha1;
    int64_t hashedSize = 0;
    int64_t hashedTime = 0;
};

// Takes the records of a read as they come, so that they are made into what the caller keeps
// without a list of records, or even a QString, in between.
class MediaSink {
public:
    virtual ~MediaSink() = default;
    // A read of about count records begins, or begins again: what was taken before is dropped.
    virtual void Expect(size_t count) = 0;
    // The next record; its fields are gone once this returns.
    virtual void Take(const MediaFields& fields) = 0;
    // The title and file name of the record taken at position at (counted from the last
    // Expect), in plain UTF-8, as the sink keeps them: the read sorts the records by them, asking
    // from two threads at once once every record is taken.
    virtual std::string_view Title(size_t at) const = 0;
    virtual std::string_view FileName(size_t at) const = 0;
};

// A failure of the library store.
class MediaDBError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The music library: the table tMedia in one SQLite file, one record per (folder, file name),
// the pair compared exactly, or without regard to the letter case of A to Z for a folder on a
// case-insensitive file system. A name that is not UTF-8 is kept as a BLOB of its bytes, so that
// it names its file exactly and no other name equals it. Texts longer than their field are cut to
// its width (in characters), when appended and when updated; folders are kept whole. Every value
// is bound as a parameter. Store errors throw MediaDBError.
class TMyMediaDB final {
public:
    TMyMediaDB();
    ~TMyMediaDB();
    TMyMediaDB(const TMyMediaDB&) = delete;
    TMyMediaDB& operator=(const TMyMediaDB&) = delete;

    // Opens the library file, creating it when missing. A file that is not a library database
    // is kept beside it under a new name (".damaged", numbered when needed) and replaced by an
    // empty library, so the next scan can rebuild it.
    void OpenDatabase(const QString& fileName);
    void CreateMediaTable();
    // Opens a connection of its own to a library another object opened, for use on another
    // thread: nothing is created or changed. While another connection writes, a statement waits
    // for as long as keepWaiting says.
    void OpenConnection(const QString& fileName, std::function<bool()> keepWaiting);
    // Copies what the write-ahead log holds into the library file, as far as no reader needs it.
    void Checkpoint();

    bool AddMedia(const MediaRecord& record);
    // Appends a record without looking for one of the same (folder, file name): for a caller
    // that already knows the pair is not stored.
    void AppendMedia(const MediaRecord& record);
    void DeleteMedia(const QString& folder, const QString& fileName);
    void UpdateMediaField(const QString& folder, const QString& fileName, const QString& field,
                          const QString& value);
    void UpdateMediaDetails(const QString& folder, const QString& fileName, const QString& title,
                            const QString& artist, const QString& album, const QString& genre,
                            const QString& year);

    // Keeps a file's SHA-1 with the size and time the file had when it was hashed.
    void UpdateMediaHash(const QString& folder, const QString& fileName, const QString& sha1,
                         int64_t hashedSize, int64_t hashedTime);

    std::vector<MediaRecord> FindMedia(const QString& folder, const QString& fileName);
    // The file names of the records of one folder, in no particular order.
    QStringList SelectFolderNames(const QString& folder);
    // Every record, ordered by title.
    std::vector<MediaRecord> SelectAllMedia();
    // The records of one folder, ordered by title.
    std::vector<MediaRecord> SelectFolderMedia(const QString& folder);
    // The same records handed to sink as the table keeps them; returns their positions (counted
    // in the order handed) ordered by title, then file name, then the order kept.
    std::vector<uint32_t> ReadFolderMedia(const QString& folder, MediaSink& sink);
    QStringList SelectArtists();
    QStringList SelectAlbums();
    QStringList SelectGenres();

    // Groups many changes into one transaction, committed by EndBatch (also when it is left by
    // an error: what was stored stays). The transaction holds the library for writing from its
    // start, so that a read in it is never outdated by another connection's write.
    void BeginBatch();
    void EndBatch();

    // The width of a text field in characters, -1 for a field kept whole (the folder), or 0
    // for a field that is not text.
    static int FieldWidth(const QString& field);

    QString fileName() const { return m_fileName; }

    // The rows the library's statements walked through without an index since it was opened:
    // a look-up of one file that reads the whole table shows here.
    int64_t FullScanSteps() const;

    // The memory the connection's page cache holds.
    size_t CacheBytes() const;

    // Whether folder and file names match exactly (case-sensitive file systems, the default) or
    // without regard to the letter case of A to Z.
    void SetCaseSensitiveNames(bool exact) { m_exactNames = exact; }
    bool CaseSensitiveNames() const { return m_exactNames; }

private:
    void open();
    void close();
    // Whether a statement that finds the library held by another writer waits for it (for
    // two seconds, or as long as m_keepWaiting says) or fails at once.
    void waitWhenBusy(bool wait);
    // Asks for a write-ahead log; whether the library keeps one now rather than a rollback journal.
    bool switchToWriteAheadLog();
    void exec(const char* sql);
    // The compiled statement of a text, kept until the database is closed.
    sqlite3_stmt* prepare(const std::string& sql);
    [[noreturn]] void fail(const char* what);
    // The rows of a statement.
    std::vector<MediaRecord> records(sqlite3_stmt* statement);
    // Hands each row of a statement to take as soon as it is read. Sets unsortable, where given,
    // and stops when a title or file name is not a text in plain UTF-8, which the program cannot
    // sort as SQLite does.
    void readFields(sqlite3_stmt* statement, bool* unsortable, const std::function<void(const MediaFields&)>& take);
    // The same, the statement stepped on a thread of its own while take makes what it keeps of
    // the records read before.
    void readFieldsAside(sqlite3_stmt* statement, bool* unsortable,
                         const std::function<void(const MediaFields&)>& take);
    // The records of a folder sorted by SQLite, for a library that another program wrote into.
    std::vector<uint32_t> sortedBySqlite(const QString& folder, MediaSink& sink);
    // About the number of records in the table, for making room ahead.
    size_t expectedCount();
    // A read of the whole table takes each page once: a small cache serves it, reusing its
    // buffers, where the one a scan needs would take new memory for every page. At the end the
    // pages are given back: kept, they would hold about as much memory as the list made of them,
    // for a next whole read that finds them in the system's file cache anyway, and out of date
    // once another connection writes.
    void beginWholeRead();
    void endWholeRead();
    void createIndexes();
    // A library written before files were hashed gets the hash columns, its records kept.
    void addHashColumns();
    // The condition naming one (folder, file name) pair as ?1 and ?2, and their binding.
    std::string match() const;
    void bindPair(sqlite3_stmt* statement, const QString& folder, const QString& fileName) const;
    // The condition naming one folder's records as ?1, read through the whole table.
    std::string inFolder() const;
    // Binds a folder or file name as the matching compares it.
    void bindName(sqlite3_stmt* statement, int index, const QString& name) const;
    // The first column of every row of a statement.
    QStringList texts(sqlite3_stmt* statement, QString (*convert)(std::string_view));
    QStringList distinct(const char* field);

    sqlite3* m_db = nullptr;
    // Set for a further connection: how long it waits for another writer.
    std::function<bool()> m_keepWaiting;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    QString m_fileName;
    int m_batchDepth = 0;
    bool m_exactNames = true;
};
