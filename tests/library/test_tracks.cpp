// SPDX-License-Identifier: GPL-3.0-or-later
// Track and disc numbers in the library: kept, filled in for records of an older library, shown,
// sorted by, played in order and edited.
#include "library/medialistmodel.h"
#include "library/trackfiller.h"
#include "listtitles.h"
#include "musicviewfixture.h"
#include "support/selectrows.h"
#include "support/waituntil.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace {

// Builds library rows by hand to check the model's album sort and track column on their own, then
// uses the music view fixture for whole-program checks. MusicTracksTest plays an album's rows in
// track order and reads the fake player's log, edits the number through the details dialog driven
// by queued scripts, and opens a library written without track columns so that TrackFiller fills
// the numbers from the files' tags in the background. libraryPath names the library file the view
// opens; writeOlderLibrary creates it first, and the last test reopens it directly with a new
// filler and database.
MediaRow song(const char* title, const char* album, int32_t disc, int32_t track)
{
    MediaRow row;
    row.title = QString::fromLatin1(title);
    row.album = QString::fromLatin1(album);
    row.folder = QStringLiteral("/music");
    row.fileName = row.title + QStringLiteral(".mp3");
    row.disc = disc;
    row.track = track;
    return row;
}

// Sorting by Album puts each album's songs by disc, then track, then title, whichever way the
// albums go: a list read in any order plays each album from its first track.
TEST(TrackOrder, AlbumSortOrdersEachAlbumByDiscAndTrack)
{
    std::vector<MediaRow> rows{
        song("b3", "Blue", 0, 3),     song("b1", "Blue", 0, 1),       song("b2", "Blue", 0, 2),
        song("a-2.1", "amber", 2, 1), song("a-1.10", "Amber", 1, 10), song("a-1.2", "Amber", 1, 2),
        song("a-2.2", "Amber", 2, 2), song("a-1.1", "Amber", 1, 1),   song("loose z", "", 0, 0),
        song("loose y", "", 0, 0),    song("a-none", "Amber", 0, 0),
    };
    // A fixed seed mixes the rows the same way on each run, so the sort cannot lean on the input
    // order.
    std::shuffle(rows.begin(), rows.end(), std::mt19937(38));
    MediaListModel model(nullptr);
    QAbstractItemModelTester tester(&model);
    model.setRows(rows);

    // sortBy takes the column plus one, negated to sort descending.
    model.sortBy(MediaListModel::AlbumColumn + 1);
    // "amber" joins "Amber", so albums match without letter case; disc 0 track 0 comes first, and
    // tracks go by number, 2 before 10.
    const QStringList amber{"a-none", "a-1.1", "a-1.2", "a-1.10", "a-2.1", "a-2.2"};
    const QStringList blue{"b1", "b2", "b3"};
    // Rows with no album come first, by title.
    const QStringList loose{"loose y", "loose z"};
    EXPECT_EQ(titles(model), loose + amber + blue);
    model.sortBy(-(MediaListModel::AlbumColumn + 1));
    EXPECT_EQ(titles(model), blue + amber + loose) << "albums descend, their songs still ascend";

    const auto trackText = [&](const char* title) {
        const int row = int(titles(model).indexOf(QString::fromLatin1(title)));
        return model.data(model.index(row, MediaListModel::TrackColumn), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(trackText("a-1.10"), QStringLiteral("10")) << "the first disc shows the track alone";
    // Disc 2 shows as disc-track; a track of 0 shows nothing.
    EXPECT_EQ(trackText("a-2.2"), QStringLiteral("2-2"));
    EXPECT_EQ(trackText("b3"), QStringLiteral("3"));
    EXPECT_EQ(trackText("a-none"), QString());
    EXPECT_EQ(model.headerData(MediaListModel::TrackColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Track"));
}

struct MusicTracksTest : ::testing::Test, MusicViewFixture {
    // The library file the view opens, so writeOlderLibrary can put one in its place first.
    QString libraryPath() const { return app.file(QStringLiteral("Data/MyMedia.edb")); }
    int32_t storedTrack(const QString& name)
    {
        const auto found = view->database().FindMedia(music.path(), name);
        // -1 when there is no record, apart from the 0 stored for an unknown number.
        return found.empty() ? -1 : found.front().fTrack;
    }
};

TEST_F(MusicTracksTest, PlayOnAnAlbumsRowsFollowsItsTrackOrder)
{
    // Titles and file names in another order than the tracks.
    songs = {{QStringLiteral("a.mp3"), tagged("Three", "Band", "Album", "3/4")},
             {QStringLiteral("b.mp3"), tagged("One", "Band", "Album", "01/4")},
             {QStringLiteral("c.mp3"), tagged("Four", "Band", "Album", "4")},
             {QStringLiteral("d.mp3"), tagged("Two", "Band", "Album", "2")}};
    OpenView();
    // Before any click the list is in title order.
    EXPECT_EQ(titles(view->model()), (QStringList{"Four", "One", "Three", "Two"}));
    view->lvwMediaColumnClick(MediaListModel::AlbumColumn);
    // The tags read "3/4", "01/4", "4" and "2": only the number before a slash counts, and a
    // leading zero is ignored.
    EXPECT_EQ(titles(view->model()), (QStringList{"One", "Two", "Three", "Four"}));
    SelectRows(list(), {0, 1, 2, 3});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    // Three finished files carry play from the first file through the other three.
    for (int finished = 0; finished < 3; ++finished)
        player->finishFile();
    // The first file opened, the others followed it gaplessly.
    QStringList played;
    for (const QString& entry : std::as_const(player->log)) {
        // The first file shows as open and each following one as advance; the path is the second
        // space-separated field.
        if (entry.startsWith(QLatin1String("open ")) || entry.startsWith(QLatin1String("advance ")))
            played << entry.section(QLatin1Char(' '), 1);
    }
    EXPECT_EQ(played, (QStringList{music.file("b.mp3"), music.file("d.mp3"), music.file("a.mp3"), music.file("c.mp3")}));
}

TEST_F(MusicTracksTest, FileDetailsEditTheTrackNumberInTheLibraryOnly)
{
    songs = {{QStringLiteral("a.mp3"), tagged("Song", "Band", "Album", "3")}};
    OpenView();
    const QByteArray before = songs.front().second;
    // Spaces are trimmed and the number before a slash is kept; text with no number is kept as 0.
    const struct {
        const char* typed;
        int32_t kept;
    } edits[] = {{"7", 7}, {" 12/14 ", 12}, {"x", 0}};
    for (const auto& edit : edits) {
        SelectRows(list(), {0});
        // The script runs on the next modal dialog, inside the ToolCommand below, so edit,
        // captured by reference, is used before the loop moves on.
        dialogs.modalScripts.push_back([&](QDialog& details) {
            auto* track = childNamed<QLineEdit>(&details, QStringLiteral("txtTrack"));
            track->setText(QString::fromLatin1(edit.typed));
            childNamed<QPushButton>(&details, QStringLiteral("cmdOK"))->click();
        });
        view->ToolCommand(commandNumber(MediaCommand::EditDetails));
        EXPECT_EQ(view->model().at(0).track, edit.kept) << edit.typed;
        EXPECT_EQ(storedTrack(QStringLiteral("a.mp3")), edit.kept) << edit.typed;
    }
    SelectRows(list(), {0});
    // Only the database gets 5; the dialog must still show it when opened.
    view->database().UpdateMediaTrack(music.path(), QStringLiteral("a.mp3"), 5);
    dialogs.modalScripts.push_back([](QDialog& details) {
        EXPECT_EQ(childNamed<QLineEdit>(&details, QStringLiteral("txtTrack"))->text(), QStringLiteral("5"));
        childNamed<QPushButton>(&details, QStringLiteral("cmdCancel"))->click();
    });
    view->ToolCommand(commandNumber(MediaCommand::EditDetails));
    QFile file(music.file(QStringLiteral("a.mp3")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the file's tag is never written";
}

// A library written before track numbers were kept: the ten first columns and the hash columns.
void writeOlderLibrary(const QString& path, const QString& folder, const QStringList& names)
{
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &old), SQLITE_OK);
    // Thirteen columns, none for track or disc.
    ASSERT_EQ(
        sqlite3_exec(old,
                     "CREATE TABLE tMedia (fDirectory TEXT, fFileName TEXT, fFileSize INTEGER, "
                     "fTitle TEXT, fArtist TEXT, fAlbum TEXT, fGenre TEXT, fYear TEXT, fQuality INTEGER, "
                     "fSeconds INTEGER, fSha1 TEXT, fHashedSize INTEGER, fHashedTime INTEGER)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    // ?1 is the folder and ?2 the name, which ?3 repeats as the title; the artist, quality and
    // seconds are fixed, and the hash columns are NULL.
    ASSERT_EQ(sqlite3_prepare_v2(old,
                                 "INSERT INTO tMedia VALUES (?1, ?2, 1, ?3, 'Kept Artist', 'Album', '', '', "
                                 "128, 2, NULL, NULL, NULL)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    for (const QString& name : names) {
        const QByteArray folderBytes = folder.toUtf8(), nameBytes = name.toUtf8();
        // SQLITE_TRANSIENT has SQLite copy the bytes, since the arrays end with each pass of the
        // loop.
        sqlite3_bind_text(insert, 1, folderBytes.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, nameBytes.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, nameBytes.constData(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // Reset lets the same statement run again with the next bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(old);
}

TEST_F(MusicTracksTest, OlderLibraryGetsItsTrackNumbersOnceInTheBackground)
{
    songs = {{QStringLiteral("a.mp3"), tagged("A", "Band", "Album", "2/9")},
             {QStringLiteral("b.mp3"), tagged("B", "Band", "Album", "x")},
             {QStringLiteral("c.mp3"), tagged("C", "Band", "Album", "9")}};
    // sqlite3_open creates the file but not its folder.
    QDir(app.path()).mkdir(QStringLiteral("Data"));
    writeOlderLibrary(libraryPath(), music.path(), {"a.mp3", "b.mp3", "c.mp3"});
    OpenView();
    ASSERT_EQ(view->model().rowCount(), 3) << "the list does not wait for the numbers";
    EXPECT_EQ(view->model().at(0).artist, QStringLiteral("Kept Artist"))
        << "the records are kept, not read again";
    // Waits for the background fill to reach a's and c's rows.
    waitUntil([&] { return view->model().at(0).track == 2 && view->model().at(2).track == 9; });
    EXPECT_EQ(view->model().at(0).track, 2);
    EXPECT_EQ(view->model().at(2).track, 9);
    waitUntil([&] { return storedTrack(QStringLiteral("b.mp3")) == 0; });
    EXPECT_EQ(storedTrack(QStringLiteral("a.mp3")), 2);
    EXPECT_EQ(storedTrack(QStringLiteral("b.mp3")), 0) << "a bad number is stored as unknown";
    EXPECT_EQ(storedTrack(QStringLiteral("c.mp3")), 9);
    // The view goes before the filler and the database below open the same library file.
    view.reset();

    // A second start finds nothing left to read: a tag changed since is not read again.
    music.write(QStringLiteral("a.mp3"), tagged("A", "Band", "Album", "5"));
    int batches = 0;
    {
        TrackFiller again;
        // Filled is counted per batch; none may come, as every record has its number already.
        QObject::connect(&again, &TrackFiller::Filled, [&](const std::vector<FilledTrack>&) { ++batches; });
        again.Start(libraryPath());
        waitUntil([&] { return again.Idle(); });
        EXPECT_TRUE(again.Idle());
    }
    EXPECT_EQ(batches, 0);
    TMyMediaDB db;
    db.OpenDatabase(libraryPath());
    EXPECT_EQ(db.FindMedia(music.path(), QStringLiteral("a.mp3")).front().fTrack, 2);
    // b, stored as 0 for its bad tag, does not count as unnumbered either.
    EXPECT_TRUE(db.SelectUnnumbered().empty());
}

} // namespace
