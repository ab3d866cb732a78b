// SPDX-License-Identifier: GPL-3.0-or-later
// How the library finds a record by folder and file name: exactly, or with the letters A to Z
// folded, names that are not UTF-8 by their bytes, and through the index in either matching.
#include "common/localnames.h"
#include "library/mymediadb.h"
#include "mediadbfixture.h"
#include "support/testfolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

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
        sqlite3_exec(db, "CREATE INDEX tMediaPath ON tMedia (fDirectory, fFileName)", nullptr, nullptr,
                     nullptr);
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
        db.DeleteMedia(QStringLiteral("/music"),
                       caseSensitive ? QStringLiteral("8.mp3") : QStringLiteral("8.MP3"));
        EXPECT_EQ(db.FullScanSteps(), before) << "case-sensitive " << caseSensitive;
    }
    EXPECT_EQ(db.FindMedia(QStringLiteral("/music"), QStringLiteral("7.mp3")).front().fAlbum,
              QStringLiteral("c"));
    EXPECT_TRUE(db.FindMedia(QStringLiteral("/music"), QStringLiteral("8.mp3")).empty());
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    sqlite3_stmt* indexes = nullptr;
    sqlite3_prepare_v2(raw, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'index'", -1, &indexes,
                       nullptr);
    ASSERT_EQ(sqlite3_step(indexes), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(indexes, 0)), "tMediaFile");
    sqlite3_finalize(indexes);
    sqlite3_close(raw);
}

} // namespace
