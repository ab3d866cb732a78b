// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/folderread.h"
#include "library/mediadberror.h"
#include "library/mediafields.h"
#include "library/mediarecord.h"
#include "library/mediaschema.h"
#include "library/mediasink.h"
#include "library/namematch.h"
#include "library/sqliteconnection.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct sqlite3_stmt;

// A record kept from before track numbers were read: its row and its file.
struct UnnumberedRecord {
    int64_t id = 0;
    QString folder;
    QString fileName;
};

// The music library: the table tMedia in one SQLite file, one record per (folder, file name),
// the pair compared exactly, or without regard to the letter case of A to Z for a folder on a
// case-insensitive file system. A name that is not UTF-8 is kept as a BLOB of its bytes, so that
// it names its file exactly and no other name equals it. Texts longer than their field are cut to
// its width (in characters), when appended and when updated; folders are kept whole. Every value
// is bound as a parameter. Store errors throw MediaDBError. The connection, the schema, the
// matching of names and the folder read are classes of their own; this one keeps the records.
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

    // The track number the user set; the file's tags are not written.
    void UpdateMediaTrack(const QString& folder, const QString& fileName, int32_t track);
    // The records whose track and disc numbers were never read.
    std::vector<UnnumberedRecord> SelectUnnumbered();
    // Sets the numbers of a record that has none yet: a number set meanwhile stays.
    void FillTrackNumbers(int64_t id, int32_t track, int32_t disc);

    // Keeps a file's SHA-1 with the size and time the file had when it was hashed.
    void UpdateMediaHash(const QString& folder, const QString& fileName, const QString& sha1,
                         int64_t hashedSize, int64_t hashedTime);

    std::vector<MediaRecord> FindMedia(const QString& folder, const QString& fileName);
    // The file names of the records of one folder, in no particular order.
    QStringList SelectFolderNames(const QString& folder);
    // Every record, ordered by title.
    std::vector<MediaRecord> SelectAllMedia();
    // The folder and file name of the records of one folder or, with ScanDepth::Subfolders, of
    // it and every folder beneath it, in no particular order.
    std::vector<std::pair<QString, QString>> SelectFolderFiles(const QString& folder, ScanDepth depth);
    // The records of one folder (or of it and the folders beneath), ordered by title.
    std::vector<MediaRecord> SelectFolderMedia(const QString& folder, ScanDepth depth = ScanDepth::TopFolder);
    // The same records handed to sink as the table keeps them; returns their positions (counted
    // in the order handed) ordered by title, then file name, then the order kept.
    std::vector<uint32_t> ReadFolderMedia(const QString& folder, MediaSink& sink,
                                          ScanDepth depth = ScanDepth::TopFolder);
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
    void SetCaseSensitiveNames(bool exact) { m_names.setExact(exact); }
    bool CaseSensitiveNames() const { return m_names.exact(); }

private:
    void open();
    void close();
    // The records of a statement.
    std::vector<MediaRecord> records(sqlite3_stmt* statement);
    QStringList distinct(const char* field);

    SqliteConnection m_db;
    NameMatch m_names;
    MediaSchema m_schema{m_db};
    FolderRead m_folderRead{m_db, m_names};
    QString m_fileName;
    int m_batchDepth = 0;
};
