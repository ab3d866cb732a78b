// SPDX-License-Identifier: GPL-3.0-or-later
// A folder's records listed in the order SQLite sorts them, and the cache such a read filled
// given back.
#include "common/localnames.h"
#include "library/mymediadb.h"
#include "mediadbfixture.h"
#include "support/testfolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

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
    const QString names[] = {"b.mp3",
                             "B.mp3",
                             "a.mp3",
                             "c.mp3",
                             "d.mp3",
                             "e.mp3",
                             "f.mp3",
                             "Q.mp3",
                             "p.mp3",
                             "P.mp3",
                             "g.mp3",
                             "h.mp3",
                             "i.mp3",
                             "j.mp3",
                             "k.mp3",
                             "l.mp3",
                             "m.mp3",
                             "n.mp3",
                             "o.mp3",
                             "Long Same Name Part b.mp3",
                             "Long Same Name Part B.mp3",
                             "Long Same Name Part a.mp3"};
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

TEST(MediaDB, FolderListingSortsTitlesFromOtherWritersAsTheDatabaseDoes)
{
    // Titles another program may have left in an older library, each beside the same ordinary
    // ones: bytes that are not UTF-8 (a lone lead byte, an encoded surrogate, a code beyond
    // U+10FFFF, a stray byte), NULL beside an empty text, a number, a byte order mark at the
    // start (the program reads it as nothing), and a file name that is not UTF-8. SQLite sorts
    // the bytes as they are.
    const char* const hostile[][2] = {
        {"'\xC3'", "'x.mp3'"},          {"'\xED\xA0\x80'", "'x.mp3'"}, {"'\xF4\x90\x80\x80'", "'x.mp3'"},
        {"'\xFF'", "'x.mp3'"},          {"NULL", "'x.mp3'"},           {"42", "'x.mp3'"},
        {"'\xEF\xBB\xBFz'", "'x.mp3'"}, {"'Same'", "'\xFEx.mp3'"},     {"'Same'", "NULL"}};
    const char* const ordinary[][2] = {{"'\xC3\xA9'", "'b.mp3'"}, {"'z'", "'B.mp3'"},
                                       {"''", "'a.mp3'"},         {"'a' || char(0) || 'b'", "'c.mp3'"},
                                       {"'a'", "'Q.mp3'"},        {"'\xEF\xBF\xBD'", "'p.mp3'"},
                                       {"'Same'", "'P.mp3'"},     {"'Same'", "'y.mp3'"},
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
