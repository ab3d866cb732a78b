// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/localnames.h"
#include "library/mymediadb.h"
#include "support/testfolder.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

MediaRecord record(const QString& folder, const QString& name, const QString& title = {})
{
    MediaRecord r;
    r.fDirectory = folder;
    r.fFileName = name;
    r.fFileSize = 1234;
    r.fTitle = title.isEmpty() ? name : title;
    r.fQuality = 128;
    r.fSeconds = 200;
    return r;
}

struct MediaDBTest : ::testing::Test {
    TestFolder folder;
    QString path = folder.file(QStringLiteral("MyMedia.edb"));
    TMyMediaDB db;

    void SetUp() override { db.OpenDatabase(path); }
};

TEST_F(MediaDBTest, CreatedWhenMissingAndKeptWhenPresent)
{
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(db.SelectAllMedia().empty());
    ASSERT_TRUE(db.AddMedia(record("/music", "a.mp3")));
    TMyMediaDB again;
    again.OpenDatabase(path);
    EXPECT_EQ(again.SelectAllMedia().size(), 1u);
}

TEST_F(MediaDBTest, NamesMatchExactlyOnCaseSensitiveFileSystems)
{
    // Linux file names are case-sensitive: Song.MP3 and song.mp3 are two files.
    EXPECT_TRUE(db.AddMedia(record("/Music", "Song.MP3")));
    EXPECT_TRUE(db.AddMedia(record("/Music", "song.mp3", "Other")));
    EXPECT_TRUE(db.AddMedia(record("/music", "song.mp3", "Third")));
    EXPECT_FALSE(db.AddMedia(record("/Music", "Song.MP3", "Again")));
    EXPECT_EQ(db.FindMedia("/Music", "Song.MP3").size(), 1u);
    EXPECT_TRUE(db.FindMedia("/MUSIC", "SONG.mp3").empty());
    db.DeleteMedia("/Music", "song.mp3");
    db.UpdateMediaDetails("/music", "song.mp3", "Changed", "", "", "", "");
    QStringList titles;
    for (const auto& r : db.SelectAllMedia())
        titles << r.fTitle;
    EXPECT_EQ(titles, (QStringList{"Changed", "Song.MP3"}));
}

TEST_F(MediaDBTest, NamesFoldLetterCaseOnCaseInsensitiveFileSystems)
{
    db.SetCaseSensitiveNames(false);
    EXPECT_TRUE(db.AddMedia(record("/Music", "Song.MP3")));
    EXPECT_FALSE(db.AddMedia(record("/music", "song.mp3", "Other")));
    EXPECT_EQ(db.FindMedia("/MUSIC", "SONG.mp3").size(), 1u);
    EXPECT_TRUE(db.FindMedia("/Music/", "Song.MP3").empty()) << "a trailing separator differs";
    // Only A to Z fold: other letters must match as they are.
    EXPECT_TRUE(db.AddMedia(record("/music", "Ärger.mp3")));
    EXPECT_TRUE(db.AddMedia(record("/music", "ärger.mp3")));
    EXPECT_EQ(db.SelectAllMedia().size(), 3u);
}

// A name that is not UTF-8 is its own record, found, listed, changed and removed by its bytes; a
// name in UTF-8 is stored as the text it always was. Both matchings are taken through.
TEST_F(MediaDBTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    const struct {
        const char* bytes;
        const char* type;
    } names[] = {{"c-\xC0\x80.mp3", "blob"},
                 {"c-\xF0\x9F.mp3", "blob"},
                 {"c-\xFF.mp3", "blob"},
                 {"C-\xFF.mp3", "blob"},
                 {"c-\xEF\xBF\xBD.mp3", "text"}};
    for (const bool exact : {true, false}) {
        db.CreateMediaTable();
        db.SetCaseSensitiveNames(exact);
        for (const auto& name : names)
            db.AddMedia(record("/music", DecodeFileName(name.bytes), QString::fromLatin1(name.type)));
        // Only the two that differ in the letter case of A to Z are one on a file system that ignores it.
        const size_t kept = exact ? std::size(names) : std::size(names) - 1;
        ASSERT_EQ(db.SelectFolderMedia("/music").size(), kept);
        QStringList listed = db.SelectFolderNames("/music");
        EXPECT_EQ(size_t(listed.size()), kept);
        for (const auto& name : names) {
            const QString fileName = DecodeFileName(name.bytes);
            const auto found = db.FindMedia("/music", fileName);
            ASSERT_EQ(found.size(), 1u) << name.bytes;
            if (exact || name.bytes[0] == 'c') {
                EXPECT_EQ(EncodeFileName(found.front().fFileName), QByteArray(name.bytes)) << name.bytes;
            }
        }
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        sqlite3_stmt* types = nullptr;
        sqlite3_prepare_v2(raw, "SELECT fFileName, typeof(fFileName) FROM tMedia", -1, &types, nullptr);
        while (sqlite3_step(types) == SQLITE_ROW) {
            const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(types, 0)),
                                   sqlite3_column_bytes(types, 0));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(types, 1));
            EXPECT_STREQ(type, bytes.endsWith("\xEF\xBF\xBD.mp3") ? "text" : "blob") << bytes.constData();
        }
        sqlite3_finalize(types);
        sqlite3_close(raw);

        db.UpdateMediaField("/music", DecodeFileName("c-\xFF.mp3"), "fFileName",
                            DecodeFileName("d-\xFE.mp3"));
        db.DeleteMedia("/music", DecodeFileName("c-\xF0\x9F.mp3"));
        listed = db.SelectFolderNames("/music");
        EXPECT_TRUE(listed.contains(DecodeFileName("d-\xFE.mp3")));
        EXPECT_FALSE(listed.contains(DecodeFileName("c-\xFF.mp3")));
        EXPECT_FALSE(listed.contains(DecodeFileName("c-\xF0\x9F.mp3")));
        EXPECT_EQ(db.FindMedia("/music", DecodeFileName("c-\xC0\x80.mp3")).size(), 1u) << "the others stay";
        EXPECT_EQ(size_t(listed.size()), kept - 1);
    }
}

TEST_F(MediaDBTest, FoldersAreStoredWholeAndListedOneAtATime)
{
    // A folder is a path, and a cut path names another folder.
    const QString deep = QStringLiteral("/music") + QStringLiteral("/a-long-folder-name").repeated(30);
    ASSERT_TRUE(db.AddMedia(record(deep, "b.mp3")));
    ASSERT_TRUE(db.AddMedia(record(deep, "a.mp3")));
    ASSERT_TRUE(db.AddMedia(record("/elsewhere", "c.mp3")));
    EXPECT_FALSE(db.AddMedia(record(deep, "a.mp3")));
    const auto found = db.FindMedia(deep, "a.mp3");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().fDirectory, deep);
    QStringList names;
    for (const auto& r : db.SelectFolderMedia(deep))
        names << r.fFileName;
    EXPECT_EQ(names, (QStringList{"a.mp3", "b.mp3"})) << "ordered by title";
}

TEST_F(MediaDBTest, FolderListingBreaksTitleTiesByFileName)
{
    struct Case {
        bool caseSensitive;
        QStringList expected;
    };
    // Exactly matched names order by their codes; folded names by their lowered A to Z.
    const Case cases[] = {{true, {"B.mp3", "a.mp3", "c.mp3", "e.mp3", "d.mp3"}},
                          {false, {"a.mp3", "B.mp3", "c.mp3", "e.mp3", "d.mp3"}}};
    for (const Case& c : cases) {
        TestFolder own;
        TMyMediaDB listed;
        listed.OpenDatabase(own.file(QStringLiteral("MyMedia.edb")));
        listed.SetCaseSensitiveNames(c.caseSensitive);
        for (const char* name : {"c.mp3", "a.mp3", "e.mp3", "B.mp3"}) {
            MediaRecord r = record("/music", name, "Same");
            r.fArtist = QStringLiteral("Artist");
            ASSERT_TRUE(listed.AddMedia(r));
        }
        ASSERT_TRUE(listed.AddMedia(record("/music", "d.mp3", "Title")));
        ASSERT_TRUE(listed.AddMedia(record("/elsewhere", "a.mp3", "Same")));
        QStringList names;
        for (const auto& r : listed.SelectFolderMedia("/music")) {
            names << r.fFileName;
            EXPECT_EQ(r.fDirectory, QStringLiteral("/music"));
            EXPECT_EQ(r.fArtist, r.fTitle == QStringLiteral("Same") ? QStringLiteral("Artist") : QString());
        }
        EXPECT_EQ(names, c.expected) << "case-sensitive " << c.caseSensitive;
    }
}

TEST_F(MediaDBTest, FolderListingGivesBackTheCacheItFilled)
{
    // Enough records for a few hundred pages; a title that is not UTF-8 sends the listing to
    // the database's own sort, which must give its pages back as well.
    db.BeginBatch();
    for (int i = 0; i < 3000; ++i)
        db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("song %1.mp3").arg(i),
                              QStringLiteral("A title long enough to fill pages %1").arg(i)));
    db.EndBatch();
    const size_t filled = db.CacheBytes();
    ASSERT_GT(filled, 256u * 1024) << "the appends went through the cache";
    for (const bool unsortable : {false, true}) {
        if (unsortable) {
            sqlite3* other = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &other);
            sqlite3_exec(other, "UPDATE tMedia SET fTitle = CAST(x'ff' AS TEXT) WHERE rowid = 7", nullptr,
                         nullptr, nullptr);
            sqlite3_close(other);
        }
        const std::vector<MediaRecord> listed = db.SelectFolderMedia(QStringLiteral("/music"));
        EXPECT_EQ(listed.size(), 3000u);
        EXPECT_LT(db.CacheBytes(), 64u * 1024) << "database's own sort " << unsortable;
    }
}

TEST_F(MediaDBTest, AConnectionOfItsOwnKeepsASmallCache)
{
    // Some 6 MiB of records, every one of them written through the other connection.
    const QString title(200, QLatin1Char('t'));
    db.BeginBatch();
    for (int i = 0; i < 25000; ++i)
        db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("song %1.mp3").arg(i), title));
    db.EndBatch();
    TMyMediaDB other;
    other.OpenConnection(path, [] { return true; });
    other.BeginBatch();
    for (int i = 0; i < 25000; ++i)
        other.UpdateMediaHash(QStringLiteral("/music"), QStringLiteral("song %1.mp3").arg(i),
                              QStringLiteral("urn:sha1:X"), 1, 2);
    other.EndBatch();
    EXPECT_LT(other.CacheBytes(), 3u * 1024 * 1024);
    EXPECT_EQ(db.FindMedia(QStringLiteral("/music"), QStringLiteral("song 24999.mp3")).front().fSha1,
              QStringLiteral("urn:sha1:X"));
}

TEST_F(MediaDBTest, WidthsAreCutOnAppendAndUpdate)
{
    MediaRecord r = record("/music", "long.mp3", QString(300, QLatin1Char('t')));
    r.fYear = QStringLiteral("1999-12-31");
    r.fArtist = QString(200, QChar(0x00E9));
    ASSERT_TRUE(db.AddMedia(r));
    MediaRecord stored = db.FindMedia("/music", "long.mp3").front();
    EXPECT_EQ(stored.fTitle.size(), 256);
    EXPECT_EQ(stored.fYear, QStringLiteral("1999"));
    EXPECT_EQ(stored.fArtist, QString(128, QChar(0x00E9))) << "cut in characters, not bytes";

    db.UpdateMediaDetails("/music", "long.mp3", "T", QString(130, QLatin1Char('a')), "Al", "G",
                          "20001");
    stored = db.FindMedia("/music", "long.mp3").front();
    EXPECT_EQ(stored.fArtist.size(), 128);
    EXPECT_EQ(stored.fYear, QStringLiteral("2000"));

    // A character above U+FFFF that the width would halve is left out whole, on append and on
    // update; a lone half in a text is stored alike both ways.
    const QString straddling = QString(255, QLatin1Char('t')) + QString::fromUtf16(u"🎵");
    const QString lone = QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b");
    MediaRecord wide = record("/music", "wide.mp3", straddling);
    wide.fAlbum = lone;
    db.AppendMedia(wide);
    const MediaRecord appended = db.FindMedia("/music", "wide.mp3").front();
    EXPECT_EQ(appended.fTitle, QString(255, QLatin1Char('t')));
    db.UpdateMediaDetails("/music", "wide.mp3", straddling, "", lone, "", "");
    const MediaRecord updated = db.FindMedia("/music", "wide.mp3").front();
    EXPECT_EQ(updated.fTitle, appended.fTitle);
    EXPECT_EQ(updated.fAlbum, appended.fAlbum);
}

TEST_F(MediaDBTest, ChangesToMissingRecordsChangeNothing)
{
    ASSERT_TRUE(db.AddMedia(record("/music", "a.mp3")));
    db.DeleteMedia("/music", "b.mp3");
    db.UpdateMediaField("/music", "b.mp3", "fFileName", "c.mp3");
    db.UpdateMediaDetails("/other", "a.mp3", "x", "x", "x", "x", "x");
    const auto all = db.SelectAllMedia();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().fTitle, QStringLiteral("a.mp3"));
    EXPECT_THROW(db.UpdateMediaField("/music", "a.mp3", "fTitle = 'x'; --", "y"), MediaDBError);
}

TEST_F(MediaDBTest, QuotesAndBackslashesAreStoredAsTyped)
{
    db.SetCaseSensitiveNames(false);
    const QString odd = QStringLiteral("It's \"quoted\" \\ -- ; DROP TABLE tMedia");
    ASSERT_TRUE(db.AddMedia(record("/mu\"sic's", "it's \"a\".mp3", odd)));
    db.UpdateMediaDetails("/mu\"sic's", "IT'S \"A\".MP3", odd, odd, odd, odd, "19\"9");
    db.UpdateMediaField("/mu\"sic's", "it's \"a\".mp3", "fFileName", "b\"'.mp3");
    const auto found = db.FindMedia("/mu\"sic's", "B\"'.MP3");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().fTitle, odd);
    EXPECT_EQ(found.front().fArtist, odd);
    EXPECT_EQ(found.front().fYear, QStringLiteral("19\"9"));
}

TEST_F(MediaDBTest, OrderedSelectionsAndDistinctValues)
{
    for (const char* t : {"b", "a", "c"}) {
        MediaRecord r = record("/m", QString::fromLatin1(t) + ".mp3", QString::fromLatin1(t));
        r.fArtist = t[0] == 'c' ? QStringLiteral("Zed") : QStringLiteral("Abba");
        r.fGenre = t[0] == 'a' ? QString() : QStringLiteral("Pop");
        db.AddMedia(r);
    }
    QStringList titles;
    for (const auto& r : db.SelectAllMedia())
        titles << r.fTitle;
    EXPECT_EQ(titles, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(db.SelectArtists(), (QStringList{"Abba", "Zed"}));
    EXPECT_EQ(db.SelectGenres(), (QStringList{"", "Pop"}));
}

TEST(MediaDB, DamagedFileIsKeptAsideAndReplaced)
{
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("MyMedia.edb"),
                                      QByteArray("this is not a database").repeated(200));
    TMyMediaDB db;
    db.OpenDatabase(path);
    EXPECT_TRUE(db.SelectAllMedia().empty());
    EXPECT_TRUE(db.AddMedia(record("/m", "a.mp3")));
    QFile kept(path + QStringLiteral(".damaged"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("this is not a database"));
}

TEST(MediaDB, EmptyFileGetsTheTable)
{
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("MyMedia.edb"), {});
    TMyMediaDB db;
    db.OpenDatabase(path);
    EXPECT_TRUE(db.AddMedia(record("/m", "a.mp3")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
}

TEST(MediaDB, MissingFolderFailsWithAnError)
{
    TestFolder folder;
    TMyMediaDB db;
    EXPECT_THROW(db.OpenDatabase(folder.file(QStringLiteral("no/Data/MyMedia.edb"))), MediaDBError);
    EXPECT_THROW(db.SelectAllMedia(), MediaDBError);
}

} // namespace

namespace {

TEST(MediaDB, OlderLibraryGetsTheHashColumnsAndKeepsItsRecords)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("MyMedia.edb"));
    {
        // A library written before files were hashed: the ten first columns only.
        sqlite3* old = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &old), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(old,
                               "CREATE TABLE tMedia (fDirectory TEXT, fFileName TEXT, fFileSize INTEGER, "
                               "fTitle TEXT, fArtist TEXT, fAlbum TEXT, fGenre TEXT, fYear TEXT, "
                               "fQuality INTEGER, fSeconds INTEGER);"
                               "INSERT INTO tMedia VALUES ('/m', 'a.mp3', 99, 'Song', 'Band', 'Album', "
                               "'Rock', '1999', 192, 240);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(old);
    }
    const QString urn = QStringLiteral("urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5");
    for (int opening = 0; opening < 2; ++opening) {
        TMyMediaDB db;
        db.OpenDatabase(path);
        const auto found = db.FindMedia(QStringLiteral("/m"), QStringLiteral("a.mp3"));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().fArtist, QStringLiteral("Band"));
        EXPECT_EQ(found.front().fQuality, 192);
        EXPECT_EQ(found.front().fSha1, opening == 0 ? QString() : urn);
        if (opening == 0) {
            db.UpdateMediaHash(QStringLiteral("/m"), QStringLiteral("a.mp3"), urn, int64_t(5) << 32,
                               1700000000);
            EXPECT_TRUE(db.AddMedia(record("/m", "b.mp3")))
                << "the older columns are still filled by name";
        } else {
            EXPECT_EQ(found.front().fHashedSize, int64_t(5) << 32);
            EXPECT_EQ(found.front().fHashedTime, 1700000000);
            EXPECT_EQ(db.FindMedia(QStringLiteral("/m"), QStringLiteral("b.mp3")).front().fSha1, QString());
        }
    }
}

} // namespace

namespace {

// The names of a folder's records in the order SQLite itself sorts them.
QStringList sortedBySqlite(const QString& path, bool caseSensitive)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       caseSensitive ? "SELECT fFileName FROM tMedia WHERE fDirectory = '/music' "
                                       "ORDER BY fTitle, fFileName, rowid"
                                     : "SELECT fFileName FROM tMedia WHERE fDirectory = '/music' "
                                       "ORDER BY fTitle, LOWER(fFileName), rowid",
                       -1, &select, nullptr);
    QStringList names;
    while (sqlite3_step(select) == SQLITE_ROW)
        names << DecodeFileName(
            std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                             size_t(sqlite3_column_bytes(select, 0))));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return names;
}

TEST(MediaDB, FolderListingSortsAsTheDatabaseDoes)
{
    // Titles that share their first eight characters or more, or sixteen bytes and more (or
    // are sixteen bytes long), characters on both sides of the surrogates (U+E000 and up sort
    // before U+10000 and up, as their UTF-8 bytes do), empty and repeated titles, titles that end
    // in or hold the character zero, and names, short or long, that differ in letter case only.
    const QString titles[] = {QStringLiteral("Harbour Lights 2"),
                              QStringLiteral("Harbour Lights 10"),
                              QStringLiteral("Harbour Lights"),
                              QString::fromUtf16(u"\U0001F3B5 Tune"),
                              QString::fromUtf16(u"\uFF21 Tune"),
                              QString::fromUtf16(u"\uE000"),
                              QStringLiteral("harbour"),
                              QStringLiteral("Same"),
                              QStringLiteral("Same"),
                              QStringLiteral("Same"),
                              QString::fromUtf16(u"\u00E9t\u00E9"),
                              QStringLiteral("Zed\tTab"),
                              QString::fromUtf16(u"harbour\u0000", 8),
                              QString::fromUtf16(u"harbour\u0000\u0000x", 10),
                              QStringLiteral("Harbour Lights Again 2"),
                              QStringLiteral("Harbour Lights Again 10"),
                              QStringLiteral("Sixteen bytes ab"),
                              QStringLiteral("Sixteen bytes abc"),
                              QStringLiteral("Sixteen bytes a"),
                              QStringLiteral("Long Same Title Here"),
                              QStringLiteral("Long Same Title Here"),
                              QStringLiteral("Long Same Title Here")};
    const QString names[] = {"b.mp3", "B.mp3", "a.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3",
                             "Q.mp3", "p.mp3", "P.mp3", "g.mp3", "h.mp3", "i.mp3", "j.mp3",
                             "k.mp3", "l.mp3", "m.mp3", "n.mp3", "o.mp3", "Long Same Name Part b.mp3",
                             "Long Same Name Part B.mp3", "Long Same Name Part a.mp3"};
    static_assert(std::size(titles) == std::size(names));
    for (const bool caseSensitive : {true, false}) {
        TestFolder own;
        const QString path = own.file(QStringLiteral("MyMedia.edb"));
        TMyMediaDB db;
        db.OpenDatabase(path);
        db.SetCaseSensitiveNames(caseSensitive);
        for (size_t i = 0; i < std::size(titles); ++i)
            db.AppendMedia(record(QStringLiteral("/music"), names[i], titles[i]));
        db.AppendMedia(record(QStringLiteral("/elsewhere"), QStringLiteral("z.mp3"), QStringLiteral("A")));
        QStringList listed;
        for (const MediaRecord& r : db.SelectFolderMedia(QStringLiteral("/music")))
            listed << r.fFileName;
        EXPECT_EQ(listed, sortedBySqlite(path, caseSensitive)) << "case-sensitive " << caseSensitive;
        ASSERT_EQ(listed.size(), qsizetype(std::size(titles)));
    }
}

TEST(MediaDB, LookupsOfOneFileUseTheIndexInBothMatchings)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("MyMedia.edb"));
    {
        // A library from before, with a second index on the names as they stand.
        TMyMediaDB older;
        older.OpenDatabase(path);
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "CREATE INDEX tMediaPath ON tMedia (fDirectory, fFileName)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    TMyMediaDB db;
    db.OpenDatabase(path);
    for (int i = 0; i < 300; ++i)
        db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("%1.mp3").arg(i)));
    for (const bool caseSensitive : {true, false}) {
        db.SetCaseSensitiveNames(caseSensitive);
        const int64_t before = db.FullScanSteps();
        const QString name = caseSensitive ? QStringLiteral("7.mp3") : QStringLiteral("7.MP3");
        EXPECT_EQ(db.FindMedia(QStringLiteral("/music"), name).size(), 1u);
        EXPECT_FALSE(db.AddMedia(record(QStringLiteral("/music"), name)));
        db.UpdateMediaHash(QStringLiteral("/music"), name, QStringLiteral("urn:sha1:X"), 1, 2);
        db.UpdateMediaDetails(QStringLiteral("/music"), name, "t", "a", "b", "g", "1999");
        db.UpdateMediaField(QStringLiteral("/music"), name, QStringLiteral("fAlbum"), QStringLiteral("c"));
        db.DeleteMedia(QStringLiteral("/music"), caseSensitive ? QStringLiteral("8.mp3") : QStringLiteral("8.MP3"));
        EXPECT_EQ(db.FullScanSteps(), before) << "case-sensitive " << caseSensitive;
    }
    EXPECT_EQ(db.FindMedia(QStringLiteral("/music"), QStringLiteral("7.mp3")).front().fAlbum, QStringLiteral("c"));
    EXPECT_TRUE(db.FindMedia(QStringLiteral("/music"), QStringLiteral("8.mp3")).empty());
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    sqlite3_stmt* indexes = nullptr;
    sqlite3_prepare_v2(raw, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'index'", -1, &indexes, nullptr);
    ASSERT_EQ(sqlite3_step(indexes), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(indexes, 0)), "tMediaFile");
    sqlite3_finalize(indexes);
    sqlite3_close(raw);
}

} // namespace

namespace {

// What SQLite holds in one text column of one record: its type and bytes.
QString storedAs(const QString& path, const char* column, const QString& fileName)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* select = nullptr;
    const std::string sql = std::string("SELECT typeof(") + column + ") || ':' || hex(" + column +
                            ") FROM tMedia WHERE fFileName = ?1";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    const QByteArray name = fileName.toUtf8();
    sqlite3_bind_text(select, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QString found;
    if (sqlite3_step(select) == SQLITE_ROW)
        found = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return found;
}

TEST(MediaDB, AppendStoresEveryTextAsAnUpdateStoresIt)
{
    // A tag that lacks a field leaves its text null: it is stored as an empty text, never as
    // NULL, or the lists of artists and albums would show two empty entries.
    const QString texts[] = {QString(),
                             QString(QLatin1String("")),
                             QString::fromUtf16(u"a\u0000b", 3),
                             QString::fromUtf16(u"\uFFFE\uFFFF"),
                             QString::fromUtf16(u"\U0010FFFF"),
                             QStringLiteral("a") + QChar(0xDC00),
                             QStringLiteral("a") + QChar(0xD800),
                             QString(127, QLatin1Char('x')) + QString::fromUtf16(u"\U0001F3B5")};
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("MyMedia.edb"));
    TMyMediaDB db;
    db.OpenDatabase(path);
    for (size_t i = 0; i < std::size(texts); ++i) {
        MediaRecord r = record(QStringLiteral("/music"), QStringLiteral("a%1.mp3").arg(i));
        r.fArtist = r.fAlbum = r.fGenre = r.fYear = texts[i];
        db.AppendMedia(r);
        db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("u%1.mp3").arg(i)));
        db.UpdateMediaDetails(QStringLiteral("/music"), QStringLiteral("u%1.mp3").arg(i), r.fTitle,
                              texts[i], texts[i], texts[i], texts[i]);
        for (const char* column : {"fArtist", "fAlbum", "fGenre", "fYear"}) {
            const QString appended = storedAs(path, column, QStringLiteral("a%1.mp3").arg(i));
            EXPECT_TRUE(appended.startsWith(QLatin1String("text:"))) << column << " " << i << " " << qPrintable(appended);
            EXPECT_EQ(appended, storedAs(path, column, QStringLiteral("u%1.mp3").arg(i))) << column << " " << i;
        }
    }
    EXPECT_EQ(db.SelectArtists().count(QString()), 1) << qPrintable(db.SelectArtists().join('|'));
}

} // namespace

namespace {

TEST(MediaDB, FolderListingSortsTitlesFromOtherWritersAsTheDatabaseDoes)
{
    // Titles another program may have left in an older library, each beside the same ordinary
    // ones: bytes that are not UTF-8 (a lone lead byte, an encoded surrogate, a code beyond
    // U+10FFFF, a stray byte), NULL beside an empty text, a number, a byte order mark at the
    // start (the program reads it as nothing), and a file name that is not UTF-8. SQLite sorts
    // the bytes as they are.
    const char* const hostile[][2] = {{"'\xC3'", "'x.mp3'"},           {"'\xED\xA0\x80'", "'x.mp3'"},
                                      {"'\xF4\x90\x80\x80'", "'x.mp3'"}, {"'\xFF'", "'x.mp3'"},
                                      {"NULL", "'x.mp3'"},             {"42", "'x.mp3'"},
                                      {"'\xEF\xBB\xBFz'", "'x.mp3'"},   {"'Same'", "'\xFEx.mp3'"},
                                      {"'Same'", "NULL"}};
    const char* const ordinary[][2] = {{"'\xC3\xA9'", "'b.mp3'"}, {"'z'", "'B.mp3'"},
                                       {"''", "'a.mp3'"},          {"'a' || char(0) || 'b'", "'c.mp3'"},
                                       {"'a'", "'Q.mp3'"},         {"'\xEF\xBF\xBD'", "'p.mp3'"},
                                       {"'Same'", "'P.mp3'"},      {"'Same'", "'y.mp3'"},
                                       {"'10'", "'d.mp3'"}};
    for (const auto& [title, name] : hostile)
        for (const bool caseSensitive : {true, false}) {
            TestFolder own;
            const QString path = own.file(QStringLiteral("MyMedia.edb"));
            {
                TMyMediaDB created;
                created.OpenDatabase(path);
            }
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
            std::string insert = "INSERT INTO tMedia (fDirectory, fFileName, fTitle) VALUES ('/music', " +
                                 std::string(name) + ", " + title + ")";
            for (const auto& [otherTitle, otherName] : ordinary)
                insert += std::string(", ('/music', ") + otherName + ", " + otherTitle + ")";
            ASSERT_EQ(sqlite3_exec(raw, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << insert;
            sqlite3_close(raw);
            TMyMediaDB db;
            db.OpenDatabase(path);
            db.SetCaseSensitiveNames(caseSensitive);
            QStringList listed;
            for (const MediaRecord& r : db.SelectFolderMedia(QStringLiteral("/music")))
                listed << r.fFileName;
            EXPECT_EQ(listed.join('|'), sortedBySqlite(path, caseSensitive).join('|'))
                << "title " << title << ", name " << name << ", case-sensitive " << caseSensitive;
            EXPECT_EQ(listed.size(), qsizetype(std::size(ordinary) + 1));
        }
}

} // namespace

namespace {

// An older library, with the second index on the names as they stand, holding one record.
void writeOlderLibrary(const QString& path)
{
    {
        TMyMediaDB created;
        created.OpenDatabase(path);
        created.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("Song.mp3")));
    }
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    sqlite3_exec(raw, "CREATE INDEX tMediaPath ON tMedia (fDirectory, fFileName)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

// Makes a file unwritable even for root, where the file system allows; false where it does not.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

TEST(MediaDB, OlderLibraryThatCannotBeWrittenStillOpensAndLists)
{
    // The file itself read-only, or the folder that would take SQLite's journal.
    for (const bool wholeFolder : {false, true}) {
        TestFolder folder;
        const QString path = folder.file(QStringLiteral("MyMedia.edb"));
        writeOlderLibrary(path);
        const QString locked = wholeFolder ? folder.path() : path;
        const QByteArray local = QFile::encodeName(locked);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool immutable = ::access(local.constData(), W_OK) == 0 && setImmutable(locked, true);
        if (::access(local.constData(), W_OK) == 0 && !immutable)
            GTEST_SKIP() << "files stay writable here (root, and no immutable flag on this file system)";
        const auto find = [&] {
            TMyMediaDB db;
            db.OpenDatabase(path);
            return db.FindMedia(QStringLiteral("/music"), QStringLiteral("Song.mp3")).size();
        };
        size_t found = 0;
        EXPECT_NO_THROW(found = find()) << "whole folder " << wholeFolder;
        if (immutable)
            setImmutable(locked, false);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(found, 1u) << "whole folder " << wholeFolder;
    }
}

TEST(MediaDB, OlderLibraryOpensWhileAnotherProgramWritesIt)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("MyMedia.edb"));
    writeOlderLibrary(path);
    sqlite3* writer = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &writer);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    TMyMediaDB db;
    EXPECT_NO_THROW(db.OpenDatabase(path));
    EXPECT_NO_THROW(EXPECT_EQ(db.FindMedia(QStringLiteral("/music"), QStringLiteral("Song.mp3")).size(), 1u));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

// Whether another connection sees the record of a.mp3 with this title.
bool seenElsewhere(const QString& path, const char* title)
{
    TMyMediaDB other;
    other.OpenDatabase(path);
    const auto found = other.FindMedia(QStringLiteral("/music"), QStringLiteral("a.mp3"));
    return !found.empty() && found.front().fTitle == QLatin1String(title);
}

TEST_F(MediaDBTest, ABatchThatCouldNotStartLeavesTheNextOneWhole)
{
    db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("a.mp3")));
    TMyMediaDB worker;
    worker.OpenConnection(path, [] { return false; });
    db.BeginBatch();
    EXPECT_THROW(worker.BeginBatch(), MediaDBError) << "the library was held by another writer";
    db.EndBatch();
    worker.BeginBatch();
    worker.UpdateMediaDetails(QStringLiteral("/music"), QStringLiteral("a.mp3"), QStringLiteral("Later"), {},
                              {}, {}, {});
    EXPECT_FALSE(seenElsewhere(path, "Later")) << "the change was committed before the batch ended";
    worker.EndBatch();
    EXPECT_TRUE(seenElsewhere(path, "Later"));
}

TEST_F(MediaDBTest, AReadInABatchStaysValidWhileAnotherConnectionWaitsToWrite)
{
    // A batch reads, another connection wants to write meanwhile, then the batch writes: the
    // batch's write neither fails nor is lost, and the other connection's write follows it.
    db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("a.mp3")));
    db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("b.mp3")));
    TMyMediaDB worker;
    worker.OpenConnection(path, [] { return true; });
    db.BeginBatch();
    EXPECT_EQ(db.SelectFolderNames(QStringLiteral("/music")).size(), 2u);
    auto other = std::async(std::launch::async, [&] {
        worker.UpdateMediaHash(QStringLiteral("/music"), QStringLiteral("b.mp3"),
                               QStringLiteral("urn:sha1:B"), 1, 2);
    });
    other.wait_for(std::chrono::milliseconds(300));
    EXPECT_NO_THROW(db.UpdateMediaDetails(QStringLiteral("/music"), QStringLiteral("a.mp3"),
                                          QStringLiteral("Mine"), {}, {}, {}, {}));
    db.EndBatch();
    other.get();
    EXPECT_TRUE(seenElsewhere(path, "Mine"));
    const auto hashed = db.FindMedia(QStringLiteral("/music"), QStringLiteral("b.mp3"));
    ASSERT_EQ(hashed.size(), 1u);
    EXPECT_EQ(hashed.front().fSha1, QStringLiteral("urn:sha1:B"));
}

TEST(MediaDB, AConnectionOfItsOwnNeedsALibraryThatIsThere)
{
    TestFolder folder;
    TMyMediaDB worker;
    EXPECT_THROW(worker.OpenConnection(folder.file(QStringLiteral("MyMedia.edb")), [] { return true; }),
                 MediaDBError);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("MyMedia.edb"))));
}

} // namespace
