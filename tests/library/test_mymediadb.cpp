// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mymediadb.h"
#include "mediadbfixture.h"
#include "support/testfolder.h"

#include <QFile>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

TEST_F(MediaDBTest, CreatedWhenMissingAndKeptWhenPresent)
{
    // The library file already exists before anything is added, and a second connection opened on
    // the same path afterwards finds the one record added through db, so opening an existing
    // library keeps what it holds.
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(db.SelectAllMedia().empty());
    ASSERT_TRUE(db.AddMedia(record("/music", "a.mp3")));
    TMyMediaDB again;
    again.OpenDatabase(path);
    EXPECT_EQ(again.SelectAllMedia().size(), 1u);
}

TEST_F(MediaDBTest, FoldersAreStoredWholeAndListedOneAtATime)
{
    // A folder is a path, and a cut path names another folder.
    const QString deep = QStringLiteral("/music") + QStringLiteral("/a-long-folder-name").repeated(30);
    // The folder is 6 + 30 × 19 = 576 characters long, and fDirectory must come back equal to it
    // in full: unlike titles and artists, folders get no width.
    ASSERT_TRUE(db.AddMedia(record(deep, "b.mp3")));
    ASSERT_TRUE(db.AddMedia(record(deep, "a.mp3")));
    ASSERT_TRUE(db.AddMedia(record("/elsewhere", "c.mp3")));
    // Adding the same folder and file name a second time is refused and returns false.
    EXPECT_FALSE(db.AddMedia(record(deep, "a.mp3")));
    const auto found = db.FindMedia(deep, "a.mp3");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().fDirectory, deep);
    QStringList names;
    // Only deep's two records are listed, not c.mp3 in /elsewhere; record() titles a record by its
    // file name, so a.mp3 comes first although it was added after b.mp3.
    for (const auto& r : db.SelectFolderMedia(deep))
        names << r.fFileName;
    EXPECT_EQ(names, (QStringList{"a.mp3", "b.mp3"})) << "ordered by title";
}

TEST_F(MediaDBTest, AConnectionOfItsOwnKeepsASmallCache)
{
    // Some 6 MiB of records, every one of them written through the other connection.
    const QString title(200, QLatin1Char('t'));
    // About 25000 × 200 title characters, plus the other fields, make up the stated 6 MiB.
    db.BeginBatch();
    for (int i = 0; i < 25000; ++i)
        db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("song %1.mp3").arg(i), title));
    db.EndBatch();
    TMyMediaDB other;
    other.OpenConnection(path, [] { return true; });
    other.BeginBatch();
    // Every row is touched through the second connection, so its cache would grow with the data if
    // it were not bounded.
    for (int i = 0; i < 25000; ++i)
        other.UpdateMediaHash(QStringLiteral("/music"), QStringLiteral("song %1.mp3").arg(i),
                              QStringLiteral("urn:sha1:X"), 1, 2);
    other.EndBatch();
    // The bound is 3 MiB, about half of what the records take.
    EXPECT_LT(other.CacheBytes(), 3u * 1024 * 1024);
    // The last hash written through the other connection is visible through db once that batch has
    // ended.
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
    // A 300-character title keeps its first 256 characters.
    EXPECT_EQ(stored.fTitle.size(), 256);
    // The year keeps only its first four characters.
    EXPECT_EQ(stored.fYear, QStringLiteral("1999"));
    // Each é is two bytes in UTF-8, so cutting 128 bytes would leave 64 of them; the width counts
    // characters and keeps 128.
    EXPECT_EQ(stored.fArtist, QString(128, QChar(0x00E9))) << "cut in characters, not bytes";

    // The update cuts alike: 130 letters of artist become 128, and "20001" becomes "2000".
    db.UpdateMediaDetails("/music", "long.mp3", "T", QString(130, QLatin1Char('a')), "Al", "G",
                          "20001");
    stored = db.FindMedia("/music", "long.mp3").front();
    EXPECT_EQ(stored.fArtist.size(), 128);
    EXPECT_EQ(stored.fYear, QStringLiteral("2000"));

    // A character above U+FFFF that the width would halve is left out whole, on append and on
    // update; a lone half in a text is stored alike both ways.
    const QString straddling = QString(255, QLatin1Char('t')) + QString::fromUtf16(u"🎵");
    // A high surrogate with no low half after it, inside an album name well within its width.
    const QString lone = QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b");
    MediaRecord wide = record("/music", "wide.mp3", straddling);
    wide.fAlbum = lone;
    db.AppendMedia(wide);
    const MediaRecord appended = db.FindMedia("/music", "wide.mp3").front();
    EXPECT_EQ(appended.fTitle, QString(255, QLatin1Char('t')));
    db.UpdateMediaDetails("/music", "wide.mp3", straddling, "", lone, "", "");
    const MediaRecord updated = db.FindMedia("/music", "wide.mp3").front();
    // The update must cut the straddling title to the same 255 letters the append kept.
    EXPECT_EQ(updated.fTitle, appended.fTitle);
    // The lone surrogate must be stored by the update exactly as the append stored it.
    EXPECT_EQ(updated.fAlbum, appended.fAlbum);
}

TEST_F(MediaDBTest, ChangesToMissingRecordsChangeNothing)
{
    ASSERT_TRUE(db.AddMedia(record("/music", "a.mp3")));
    // Deleting a missing record, renaming one, or updating under another folder leaves the only
    // record and its title untouched.
    db.DeleteMedia("/music", "b.mp3");
    db.UpdateMediaField("/music", "b.mp3", "fFileName", "c.mp3");
    db.UpdateMediaDetails("/other", "a.mp3", "x", "x", "x", "x", "x");
    const auto all = db.SelectAllMedia();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().fTitle, QStringLiteral("a.mp3"));
    // A field name that is not a column throws MediaDBError.
    EXPECT_THROW(db.UpdateMediaField("/music", "a.mp3", "fTitle = 'x'; --", "y"), MediaDBError);
}

TEST_F(MediaDBTest, QuotesAndBackslashesAreStoredAsTyped)
{
    // With names folded, the update below finds "it's \"a\".mp3" through its upper-case spelling.
    db.SetCaseSensitiveNames(false);
    const QString odd = QStringLiteral("It's \"quoted\" \\ -- ; DROP TABLE tMedia");
    ASSERT_TRUE(db.AddMedia(record("/mu\"sic's", "it's \"a\".mp3", odd)));
    db.UpdateMediaDetails("/mu\"sic's", "IT'S \"A\".MP3", odd, odd, odd, odd, "19\"9");
    db.UpdateMediaField("/mu\"sic's", "it's \"a\".mp3", "fFileName", "b\"'.mp3");
    // The renamed record is found under its new name in upper case, and quotes, backslashes and
    // SQL words come back as typed.
    const auto found = db.FindMedia("/mu\"sic's", "B\"'.MP3");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().fTitle, odd);
    EXPECT_EQ(found.front().fArtist, odd);
    // "19\"9" is four characters, so the year width leaves it whole.
    EXPECT_EQ(found.front().fYear, QStringLiteral("19\"9"));
}

TEST_F(MediaDBTest, OrderedSelectionsAndDistinctValues)
{
    for (const char* t : {"b", "a", "c"}) {
        // Titles b, a, c are added in that order; b and a are by Abba, c by Zed, and a has no
        // genre.
        MediaRecord r = record("/m", QString::fromLatin1(t) + ".mp3", QString::fromLatin1(t));
        r.fArtist = t[0] == 'c' ? QStringLiteral("Zed") : QStringLiteral("Abba");
        r.fGenre = t[0] == 'a' ? QString() : QStringLiteral("Pop");
        db.AddMedia(r);
    }
    QStringList titles;
    for (const auto& r : db.SelectAllMedia())
        titles << r.fTitle;
    // SelectAllMedia orders by title, not by the order of adding.
    EXPECT_EQ(titles, (QStringList{"a", "b", "c"}));
    // Artists are distinct and sorted: Abba, held by two records, is listed once.
    EXPECT_EQ(db.SelectArtists(), (QStringList{"Abba", "Zed"}));
    // a's null genre is listed as the empty text and sorts before Pop.
    EXPECT_EQ(db.SelectGenres(), (QStringList{"", "Pop"}));
}

TEST(MediaDB, MissingFolderFailsWithAnError)
{
    TestFolder folder;
    TMyMediaDB db;
    // The folder no/Data does not exist, so opening fails.
    EXPECT_THROW(db.OpenDatabase(folder.file(QStringLiteral("no/Data/MyMedia.edb"))), MediaDBError);
    // After the failed open, db has no library, and a query throws as well.
    EXPECT_THROW(db.SelectAllMedia(), MediaDBError);
}

// What SQLite holds in one text column of one record: its type and bytes.
QString storedAs(const QString& path, const char* column, const QString& fileName)
{
    sqlite3* db = nullptr;
    // A connection of its own, apart from TMyMediaDB, so the column is read as SQLite stores it;
    // for the text "a" the result is "text:61".
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* select = nullptr;
    const std::string sql = std::string("SELECT typeof(") + column + ") || ':' || hex(" + column +
                            ") FROM tMedia WHERE fFileName = ?1";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    const QByteArray name = fileName.toUtf8();
    // The file name is bound as UTF-8 text; SQLITE_TRANSIENT makes SQLite take its own copy of the
    // bytes.
    sqlite3_bind_text(select, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QString found;
    // If no record has that file name, the result stays empty.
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
    // For each text, a%i takes it on append and u%i takes it through an update of a record first
    // appended without it, so both paths are compared column by column.
    for (size_t i = 0; i < std::size(texts); ++i) {
        MediaRecord r = record(QStringLiteral("/music"), QStringLiteral("a%1.mp3").arg(i));
        r.fArtist = r.fAlbum = r.fGenre = r.fYear = texts[i];
        db.AppendMedia(r);
        db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("u%1.mp3").arg(i)));
        db.UpdateMediaDetails(QStringLiteral("/music"), QStringLiteral("u%1.mp3").arg(i), r.fTitle,
                              texts[i], texts[i], texts[i], texts[i]);
        for (const char* column : {"fArtist", "fAlbum", "fGenre", "fYear"}) {
            const QString appended = storedAs(path, column, QStringLiteral("a%1.mp3").arg(i));
            // The appended value must have SQLite type text, whatever the text held.
            EXPECT_TRUE(appended.startsWith(QLatin1String("text:"))) << column << " " << i << " " << qPrintable(appended);
            // The update must leave the same type and bytes as the append.
            EXPECT_EQ(appended, storedAs(path, column, QStringLiteral("u%1.mp3").arg(i))) << column << " " << i;
        }
    }
    // The null text and the empty text must be stored alike, so only one empty artist is listed.
    EXPECT_EQ(db.SelectArtists().count(QString()), 1) << qPrintable(db.SelectArtists().join('|'));
}

// Whether another connection sees the record of a.mp3 with this title.
bool seenElsewhere(const QString& path, const char* title)
{
    // A fresh connection sees only what has been committed.
    TMyMediaDB other;
    other.OpenDatabase(path);
    const auto found = other.FindMedia(QStringLiteral("/music"), QStringLiteral("a.mp3"));
    return !found.empty() && found.front().fTitle == QLatin1String(title);
}

TEST_F(MediaDBTest, ABatchThatCouldNotStartLeavesTheNextOneWhole)
{
    db.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("a.mp3")));
    TMyMediaDB worker;
    // This connection is opened with a callback that returns false.
    worker.OpenConnection(path, [] { return false; });
    db.BeginBatch();
    // While db holds its batch, the worker's batch cannot start and throws.
    EXPECT_THROW(worker.BeginBatch(), MediaDBError) << "the library was held by another writer";
    db.EndBatch();
    worker.BeginBatch();
    worker.UpdateMediaDetails(QStringLiteral("/music"), QStringLiteral("a.mp3"), QStringLiteral("Later"), {},
                              {}, {}, {});
    // After db's batch ends, the worker's batch starts, and its change stays unseen by other
    // connections until that batch ends.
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
    // The batch reads first, so it holds a read before any write.
    EXPECT_EQ(db.SelectFolderNames(QStringLiteral("/music")).size(), 2u);
    // The worker's hash update runs on another thread and must wait while db's batch holds the
    // library.
    auto other = std::async(std::launch::async, [&] {
        worker.UpdateMediaHash(QStringLiteral("/music"), QStringLiteral("b.mp3"),
                               QStringLiteral("urn:sha1:B"), 1, 2);
    });
    // Up to 300 ms gives the worker time to start waiting before db writes.
    other.wait_for(std::chrono::milliseconds(300));
    // The batch's write after its read must succeed while the worker waits.
    EXPECT_NO_THROW(db.UpdateMediaDetails(QStringLiteral("/music"), QStringLiteral("a.mp3"),
                                          QStringLiteral("Mine"), {}, {}, {}, {}));
    db.EndBatch();
    // This waits for the worker's update after db's batch has ended, and rethrows anything it
    // threw.
    other.get();
    EXPECT_TRUE(seenElsewhere(path, "Mine"));
    const auto hashed = db.FindMedia(QStringLiteral("/music"), QStringLiteral("b.mp3"));
    ASSERT_EQ(hashed.size(), 1u);
    // The worker's hash follows db's write and is not lost.
    EXPECT_EQ(hashed.front().fSha1, QStringLiteral("urn:sha1:B"));
}

TEST(MediaDB, AConnectionOfItsOwnNeedsALibraryThatIsThere)
{
    TestFolder folder;
    TMyMediaDB worker;
    // Opening a connection on a path with no library throws.
    EXPECT_THROW(worker.OpenConnection(folder.file(QStringLiteral("MyMedia.edb")), [] { return true; }),
                 MediaDBError);
    // The failed open does not create the file.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("MyMedia.edb"))));
}

} // namespace
