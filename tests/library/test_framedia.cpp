// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakehost.h"
#include "library/framedia.h"
#include "library/mediafiltermodel.h"
#include "library/playermemory.h"
#include "musicviewfixture.h"
#include "platform/artwork.h"
#include "settings/settingsfile.h"
#include "support/mp3builder.h"
#include "support/picturebuilder.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/selectrows.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QToolButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {


// Fixture for the media view. MusicViewFixture supplies the view, the recording host and player,
// the recorded dialogs, and the music and app folders used below. SetUp opens the view on the
// music folder, whose three songs list as Alpha, Beta and Gamma.
struct MusicViewTest : ::testing::Test, MusicViewFixture {
    void SetUp() override { OpenView(); }

    // Rows are those of the list view's own model, the shown rows, which differ from the view's
    // model once the filter box narrows the list.
    void select(std::initializer_list<int> rows) { SelectRows(list(), rows); }

    // Indexes the full list in view->model(), not the shown rows, so after a sort it follows the
    // sorted order.
    QString pathOf(int row) { return view->model().at(row).path(); }
};

TEST_F(MusicViewTest, ScanListsTheFolderByTitle)
{
    ASSERT_EQ(view->model().rowCount(), 3);
    EXPECT_EQ(view->model().at(0).title, QStringLiteral("Alpha"));
    EXPECT_EQ(view->model().at(2).title, QStringLiteral("Gamma"));
    // The fourth status panel carries the file count, with a leading space.
    EXPECT_EQ(host.panels[3], QStringLiteral(" Music Files: 3"));

    music.write(QStringLiteral("4.mp3"), tagged("Delta", "X", "Y"));
    // Setting the folder text the view already has does nothing, so 4.mp3, written after the first
    // scan, stays unlisted until Refresh.
    view->SetMusicFolder(music.path());
    EXPECT_EQ(view->model().rowCount(), 3) << "the same folder text does not scan";
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    EXPECT_EQ(view->model().rowCount(), 4) << "refresh does";
    // The folder is compared with its letter case, so the upper-cased path counts as another
    // folder and is taken.
    view->SetMusicFolder(music.path().toUpper());
    EXPECT_EQ(view->MusicFolder(), music.path().toUpper()) << "another letter case scans";
}

TEST_F(MusicViewTest, DetailsPanelShowsCoverAndLyricOfOneRow)
{
    // The cover is looked up as "artist - album.jpg" and the lyric as "artist - title.txt" under
    // the app folder, here for row 0, Alpha by Art on Alb.
    QImage(16, 12, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/Art - Alb.jpg")), "JPG");
    QImage(8, 8, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/defaultcover.jpg")), "JPG");
    app.write(QStringLiteral("Lyrics/Art - Alpha.txt"), "  line one \r\n\tline two  \n\n");

    select({0});
    EXPECT_EQ(cover()->pixmap().size(), QSize(16, 12));
    // The lyric is shown after a newline, an "artist - title" heading and a blank line. Each line
    // is trimmed and blank trailing lines are dropped: "  line one \r\n\tline two  \n\n" becomes
    // "line one" and "line two".
    EXPECT_EQ(lyric()->toPlainText(), QStringLiteral("\nArt - Alpha\n\nline one\nline two"));

    // Beta has no lyric file either, so the no-lyric text shows.
    select({1});
    EXPECT_EQ(cover()->pixmap().size(), QSize(8, 8)) << "no cover: the default one";
    EXPECT_EQ(lyric()->toPlainText(), QStringLiteral("\nNo Lyric Available"));

    // With two rows selected no single row's details apply, so the default cover shows even though
    // row 0 has its own.
    select({0, 2});
    EXPECT_EQ(cover()->pixmap().size(), QSize(8, 8));
}

TEST_F(MusicViewTest, PlaySelectedRowsInDisplayOrder)
{
    // The first click sorts by title ascending and the second reverses it.
    view->lvwMediaColumnClick(MediaListModel::TitleColumn);
    view->lvwMediaColumnClick(MediaListModel::TitleColumn); // descending: Gamma, Beta, Alpha
    // These paths are taken after sorting, so first, second and third are in display order, with
    // Gamma first.
    const QString first = pathOf(0), second = pathOf(1), third = pathOf(2);
    select({0, 1, 2});
    // Playing several rows clears the selection and starts tmrPlay, as the checks below show.
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    EXPECT_TRUE(view->IsPlaying());
    // The caption names the playing file by its base name: Gamma's file is 3.mp3, so "- 3".
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin - 3"));
    EXPECT_EQ(host.playButton.toolTip(), QStringLiteral("Stop Playing"));
    EXPECT_TRUE(list()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(timer("tmrPlay")->isActive());
    // The timer's slot is called by hand rather than waited for; re-sorting afterwards must leave
    // the order already queued unchanged.
    view->tmrPlayTimer();
    view->lvwMediaColumnClick(MediaListModel::TitleColumn); // resorting changes nothing
    player->finishFile();
    player->finishFile();
    // Each next file was prepared while the one before played: the player went on by itself.
    EXPECT_EQ(player->log, (QStringList{"open " + first, "play", "advance " + second, "advance " + third}));
    // The third file ends the list: the caption and tooltip go back and the player is stopped.
    player->finishFile();
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin"));
    EXPECT_EQ(host.playButton.toolTip(), QStringLiteral("Play Selected Files"));
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_EQ(player->log.last(), QStringLiteral("stop"));
}

TEST_F(MusicViewTest, PlayNeedsASelectionAndStopsOnASecondPress)
{
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    // The recording dialogs log each message as kind, title and text joined by '|'.
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("information|Information|Please select one or more files to play.")});
    EXPECT_FALSE(view->IsPlaying());
    select({1});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    // Playing a single row leaves it selected, unlike playing several rows, which clears the
    // selection.
    EXPECT_EQ(list()->selectionModel()->selectedRows().size(), 1) << "one row stays selected";
    // A second press while playing stops.
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_EQ(player->log.last(), QStringLiteral("stop"));
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin")) << "a stopped song is no longer named";
}

TEST_F(MusicViewTest, PreviewAfterTheListRanOutRestartsTheOldList)
{
    select({0});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    // A one-row list is played to its end, so nothing plays when the preview starts.
    view->tmrPlayTimer();
    player->finishFile();
    EXPECT_FALSE(view->IsPlaying());
    player->log.clear();
    // A preview file plays outside the list: the caption takes its base name, but the play button
    // still offers to play the selection and tmrPlay stays off.
    view->PlayFile(QStringLiteral("/partials/preview.mp3"));
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin - preview"));
    EXPECT_EQ(host.playButton.toolTip(), QStringLiteral("Play Selected Files"));
    EXPECT_FALSE(timer("tmrPlay")->isActive());
    player->finishFile();
    // "stop" comes first because the preview stops the player before opening its file; when the
    // preview ends, the old list's first file is opened again.
    EXPECT_EQ(player->log, (QStringList{"stop", "open /partials/preview.mp3", "open " + pathOf(0)}));
}

TEST_F(MusicViewTest, DownloadedFilesJoinOnlyWithSafeNames)
{
    // The file is written into the music folder before it is announced.
    music.write(QStringLiteral("Artist - New.mp3"), mp3::stream({}, 48000));
    view->AddDownloadedFile(QStringLiteral("Artist - New.mp3"), 48000);
    ASSERT_EQ(view->model().rowCount(), 4);
    EXPECT_EQ(view->model().at(3).title, QStringLiteral("Artist - New"));
    EXPECT_EQ(host.panels[3], QStringLiteral(" Music Files: 4"));
    // Each of these names is refused: a parent step, an absolute path, a backslash, a leading dot,
    // a newline, an embedded NUL and the empty name. Neither the list nor the database grows. The
    // explicit length of 7 keeps the NUL, where a plain literal would end the string.
    for (const QString& name : {QStringLiteral("../x.mp3"), QStringLiteral("/etc/passwd.mp3"),
                                QStringLiteral("a\\b.mp3"), QStringLiteral(".hidden.mp3"),
                                QStringLiteral("x\ny.mp3"), QString::fromUtf8("x\0y.mp3", 7),
                                QString()}) {
        view->AddDownloadedFile(name, 100);
    }
    EXPECT_EQ(view->model().rowCount(), 4);
    EXPECT_EQ(view->database().SelectAllMedia().size(), 4u);

    // An album's song lands in its folder under the music folder; a folder that would lead
    // elsewhere is refused like a name.
    music.write(QStringLiteral("Glass Arcade/Harbour Lights/01 - Low Tide.mp3"), mp3::stream({}, 48000));
    // The third argument is a folder below the music folder; the row's path joins the music
    // folder, that folder and the name.
    view->AddDownloadedFile(QStringLiteral("01 - Low Tide.mp3"), 48000, QStringLiteral("Glass Arcade/Harbour Lights"));
    ASSERT_EQ(view->model().rowCount(), 5);
    EXPECT_EQ(view->model().at(4).path(), music.file(QStringLiteral("Glass Arcade/Harbour Lights/01 - Low Tide.mp3")));
    // The refused folders are a parent step (also one reached after a name), an absolute path, an
    // empty part, a leading dot, a backslash and a newline.
    for (const QString& folder : {QStringLiteral(".."), QStringLiteral("a/../.."), QStringLiteral("/etc"),
                                  QStringLiteral("a//b"), QStringLiteral(".x"), QStringLiteral("a\\b"),
                                  QStringLiteral("a\nb")}) {
        view->AddDownloadedFile(QStringLiteral("song.mp3"), 100, folder);
    }
    // The database still holds five records, so none of the seven folders added one.
    EXPECT_EQ(view->database().SelectAllMedia().size(), 5u);
}

TEST_F(MusicViewTest, ReloadingTheListShowsTheFallbackDetails)
{
    QImage(16, 12, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/Art - Alb.jpg")), "JPG");
    QImage(8, 8, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/defaultcover.jpg")), "JPG");
    app.write(QStringLiteral("Lyrics/Art - Alpha.txt"), "words");
    select({0});
    ASSERT_EQ(cover()->pixmap().size(), QSize(16, 12));
    // Refresh reloads the list and drops the selection, so the details fall back even though row 0
    // has a cover and a lyric.
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    EXPECT_TRUE(list()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(cover()->pixmap().size(), QSize(8, 8));
    EXPECT_EQ(lyric()->toPlainText(), QStringLiteral("\nNo Lyric Available"));
}

TEST_F(MusicViewTest, EveryFallbackShowsTheDefaultCover)
{
    QImage(16, 12, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/Art - Alb.jpg")), "JPG");
    // Row 1's album has a cover file, but it holds text that no image reader can decode.
    app.write(QStringLiteral("Covers/Art - Other.jpg"), "not a picture");
    QImage(8, 8, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/defaultcover.jpg")), "JPG");
    select({0});
    ASSERT_EQ(cover()->pixmap().size(), QSize(16, 12));
    select({1});
    EXPECT_EQ(cover()->pixmap().size(), QSize(8, 8)) << "a cover that cannot be decoded";

    // Without a default cover file the program's own picture stands in.
    QFile::remove(app.file(QStringLiteral("Covers/defaultcover.jpg")));
    // Row 0 is selected alone first, so that selecting two rows changes the selection and the
    // fallback is drawn again.
    select({0});
    select({0, 1});
    // The built-in cover is asked for at 200 and compared as QImage, which has an equality
    // operator.
    EXPECT_EQ(cover()->pixmap().toImage(), Artwork::defaultCover(200).toImage());
}

// A cover file is decoded no larger than the box it is shown in, and not at all when it is too
// large to decode.
TEST_F(MusicViewTest, CoverFilesAreDecodedForTheirBoxWithinTheLimit)
{
    QImage(8, 8, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/defaultcover.jpg")), "JPG");
    // Each case pairs a cover file with the size expected. A header claiming 60000 by 60000 and a
    // real 5600 by 5600 picture are both refused, so the 8 by 8 default shows. A 500 by 500
    // picture is decoded down to 250 by 250.
    const std::pair<QByteArray, QSize> cases[] = {
        {picture::claiming("JPG", {60000, 60000}), {8, 8}},
        {picture::encoded({5600, 5600}, "JPG"), {8, 8}},
        {picture::encoded({500, 500}, "JPG"), {250, 250}},
    };
    for (const auto& [bytes, shown] : cases) {
        app.write(QStringLiteral("Covers/Art - Alb.jpg"), bytes);
        // Selecting another row first makes the reselection of row 0 reload the rewritten file.
        select({1});
        select({0});
        EXPECT_EQ(cover()->pixmap().size(), shown);
    }
}

TEST_F(MusicViewTest, TagTextsCannotSteerCoverAndLyricPaths)
{
    // One artist holds a slash and another a parent step, to show how tag text becomes a file
    // name.
    music.write(QStringLiteral("4.mp3"), tagged("Thunder", "AC/DC", "Back"));
    music.write(QStringLiteral("5.mp3"), tagged("Song", "../outside", "x"));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    // The slash is replaced by '_' in both the cover name and the lyric name.
    QImage(16, 12, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/AC_DC - Back.jpg")), "JPG");
    app.write(QStringLiteral("Lyrics/AC_DC - Thunder.txt"), "lyric");
    // These files sit at the top of the app folder, where "../outside" would lead out of Covers
    // and Lyrics; neither may be shown.
    QImage(20, 20, QImage::Format_RGB32).save(app.file(QStringLiteral("outside - x.jpg")), "JPG");
    app.write(QStringLiteral("outside - Song.txt"), "not for this program");
    QImage(8, 8, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/defaultcover.jpg")), "JPG");

    // Finds a song's row in the full list by title, or -1 when absent. Without a filter, this
    // equals the shown row that SelectRows takes.
    const auto rowOf = [&](const QString& title) {
        for (int row = 0; row < view->model().rowCount(); ++row)
            if (view->model().at(row).title == title)
                return row;
        return -1;
    };
    SelectRows(list(), {rowOf(QStringLiteral("Thunder"))});
    EXPECT_EQ(cover()->pixmap().size(), QSize(16, 12)) << "'/' becomes '_'";
    EXPECT_EQ(lyric()->toPlainText(), QStringLiteral("\nAC_DC - Thunder\n\nlyric"));
    SelectRows(list(), {rowOf(QStringLiteral("Song"))});
    EXPECT_EQ(cover()->pixmap().size(), QSize(8, 8));
    EXPECT_EQ(lyric()->toPlainText(), QStringLiteral("\nNo Lyric Available"));
}

TEST_F(MusicViewTest, AFileThatCannotBePlayedIsSkippedWithANotice)
{
    select({0, 1, 2});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    // The first file fails: the next one is opened, the failed name is noted in the status panel,
    // and play goes on.
    player->failFile();
    EXPECT_EQ(player->log.last(), QStringLiteral("open ") + pathOf(1)) << "the list moves on";
    EXPECT_EQ(host.panels[3], QStringLiteral(" Could not play 1.mp3"));
    EXPECT_TRUE(view->IsPlaying());
    player->finishFile();
    // After the second file ends, the third fails too; with nothing left, the list stops.
    player->failFile();
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin"));
    EXPECT_EQ(host.playButton.toolTip(), QStringLiteral("Play Selected Files"));
    EXPECT_EQ(host.panels[3], QStringLiteral(" Could not play 3.mp3"));
    // The notice gives way to the count again.
    timer("tmrNotice")->setInterval(0);
    waitUntil([&] { return host.panels[3] == QStringLiteral(" Music Files: 3"); }, 2000);
    EXPECT_EQ(host.panels[3], QStringLiteral(" Music Files: 3"));
}

TEST_F(MusicViewTest, OnlyTheCurrentFolderIsListed)
{
    // A second folder with one song of its own.
    TestFolder other;
    other.write(QStringLiteral("x.mp3"), tagged("Elsewhere", "O", "O"));
    view->SetMusicFolder(other.path());
    ASSERT_EQ(view->model().rowCount(), 1);
    EXPECT_EQ(view->model().at(0).title, QStringLiteral("Elsewhere"));
    EXPECT_EQ(host.panels[3], QStringLiteral(" Music Files: 1"));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    EXPECT_EQ(view->model().rowCount(), 1);
    // The database holds the records of both folders, 3 + 1, while the list shows only the current
    // folder.
    EXPECT_EQ(view->database().SelectAllMedia().size(), 4u) << "the other folder's records stay";
    view->SetMusicFolder(music.path());
    // Returning to the music folder lists its three songs again.
    EXPECT_EQ(view->model().rowCount(), 3);
}

TEST_F(MusicViewTest, DownloadInOtherLetterCaseKeepsTheFirstFile)
{
    // Song.mp3 and song.mp3 are different files where names are case-sensitive. Each keeps its own
    // record, and a refresh lists both, giving 3 + 2 rows.
    music.write(QStringLiteral("Song.mp3"), tagged("Upper", "A", "B"));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    music.write(QStringLiteral("song.mp3"), tagged("Lower", "A", "B"));
    view->AddDownloadedFile(QStringLiteral("song.mp3"), 1000);
    EXPECT_EQ(view->database().FindMedia(music.path(), QStringLiteral("Song.mp3")).size(), 1u);
    EXPECT_EQ(view->database().FindMedia(music.path(), QStringLiteral("song.mp3")).size(), 1u);
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    EXPECT_EQ(view->model().rowCount(), 5);
}

TEST_F(MusicViewTest, LocalTitlesKeepBackslashes)
{
    // A file with no tag, so its title is the file name without ".mp3", backslash included.
    music.write(QStringLiteral("AC\\DC - Thunder.mp3"), mp3::stream({}, 32000));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    ASSERT_EQ(view->model().rowCount(), 4);
    // row is 0 only when row 0 carries that title; otherwise the ASSERT below stops the test.
    const int row = view->model().at(0).title == QStringLiteral("AC\\DC - Thunder") ? 0 : -1;
    ASSERT_EQ(row, 0) << "the file name, as it is, sorts first";
    select({row});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    // The caption shows the same name, with the backslash unchanged.
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin - AC\\DC - Thunder"));
}

TEST_F(MusicViewTest, FirstScanShowsItsProgress)
{
    TestFolder big;
    // Thirty files in a new folder make the first scan report its progress.
    for (int i = 0; i < 30; ++i)
        big.write(QStringLiteral("%1.mp3").arg(i), mp3::stream({}, 8000));
    // statusLog keeps every status text the host received; clearing it leaves only this scan's
    // texts.
    host.statusLog.clear();
    view->SetMusicFolder(big.path());
    ASSERT_FALSE(host.statusLog.isEmpty());
    EXPECT_EQ(host.statusLog.first(), QStringLiteral(" Reading music files: 1"));
    EXPECT_EQ(host.statusLog.last(), QStringLiteral(" Music Files: 30"));
}

TEST_F(MusicViewTest, FilterBoxNarrowsTheShownRowsOnly)
{
    QAbstractItemModel* shown = list()->model();
    // Typed keys go through the filter box, which matches regardless of case: "ALB" finds album
    // Alb.
    QTest::keyClicks(filterBox(), QStringLiteral("ALB"));
    ASSERT_EQ(shown->rowCount(), 2) << "album Alb: Alpha and Gamma";
    EXPECT_EQ(shown->index(1, MediaListModel::TitleColumn).data().toString(), QStringLiteral("Gamma"));
    EXPECT_EQ(view->model().rowCount(), 3) << "the list keeps every row";
    // Row stripes are worked out on shown rows: shown row 0 has no background and shown row 1 has
    // one.
    EXPECT_FALSE(shown->index(0, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(shown->index(1, 1).data(Qt::BackgroundRole).isValid()) << "stripes follow shown rows";

    // Commands act on the row shown, not on the list's row of the same number.
    select({1});
    // Shown row 1 is Gamma, list row 2, and that is the file opened; the second press stops it.
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    EXPECT_EQ(player->log.last(), QStringLiteral("open ") + pathOf(2));
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));

    // Every word must match one of title, artist and album.
    filterBox()->setText(QStringLiteral("art alb"));
    // Only Alpha has one field matching "art" and one matching "alb".
    ASSERT_EQ(shown->rowCount(), 1);
    EXPECT_EQ(shown->index(0, MediaListModel::TitleColumn).data().toString(), QStringLiteral("Alpha"));
    filterBox()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(shown->rowCount(), 0);
    filterBox()->clear();
    EXPECT_EQ(shown->rowCount(), 3);
    // Filtering changes no record.
    EXPECT_EQ(view->database().SelectAllMedia().size(), 3u);
}

TEST_F(MusicViewTest, OutsideChangesToTheFolderAppearWithoutRefresh)
{
    select({1});
    // This file is written from outside while Beta is selected; the folder watch adds its row
    // without a Refresh.
    music.write(QStringLiteral("4.mp3"), tagged("Delta", "D", "D"));
    waitUntil([&] { return view->model().rowCount() == 4; });
    ASSERT_EQ(view->model().rowCount(), 4);
    const QList<QModelIndex> selected = list()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1) << "the selection stays";
    // The selection's first index is column 0, the icon column, which has no text.
    EXPECT_EQ(selected.front().data().toString(), QString()) << "the icon column";
    // filter().listRow maps a shown row to the list's row, which must still be Beta's.
    EXPECT_EQ(view->model().at(view->filter().listRow(selected.front().row())).title, QStringLiteral("Beta"));

    // A rename and a removal: the list must drop 1.mp3 and 3.mp3 and list renamed.mp3.
    QFile::rename(music.file(QStringLiteral("1.mp3")), music.file(QStringLiteral("renamed.mp3")));
    QFile::remove(music.file(QStringLiteral("3.mp3")));
    // File names are sorted before comparing because the list itself is ordered by title.
    const auto names = [&] {
        QStringList list;
        for (int row = 0; row < view->model().rowCount(); ++row)
            list << view->model().at(row).fileName;
        list.sort();
        return list;
    };
    const QStringList expected{"2.mp3", "4.mp3", "renamed.mp3"};
    waitUntil([&] { return names() == expected; });
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(host.panels[3], QStringLiteral(" Music Files: 3"));
}

TEST_F(MusicViewTest, FilesInNewAndKnownSubfoldersAppearWithTheirFolder)
{
    // Returns the Folder column's text for a title, or a marker when the title is not listed.
    const auto folderOf = [&](const QString& title) {
        for (int row = 0; row < view->model().rowCount(); ++row)
            if (view->model().at(row).title == title)
                return view->model().index(row, MediaListModel::FolderColumn).data().toString();
        return QStringLiteral("(not listed)");
    };
    EXPECT_EQ(folderOf(QStringLiteral("Alpha")), QString()) << "the music folder's own files";
    music.write(QStringLiteral("Band/Album/4.mp3"), tagged("Delta", "Band", "Album"));
    // The new subfolder has to be found before its file, so the wait is long.
    waitUntil([&] { return view->model().rowCount() == 4; }, 30000);
    EXPECT_EQ(folderOf(QStringLiteral("Delta")), QStringLiteral("Band/Album")) << "a new folder";
    music.write(QStringLiteral("Band/Album/5.mp3"), tagged("Epsilon", "Band", "Album"));
    waitUntil([&] { return view->model().rowCount() == 5; }, 30000);
    EXPECT_EQ(folderOf(QStringLiteral("Epsilon")), QStringLiteral("Band/Album")) << "a folder watched since";
    EXPECT_EQ(host.panels[3], QStringLiteral(" Music Files: 5"));

    // The second argument turns subfolders off, so only the music folder's own three files remain.
    view->SetMusicFolder(music.path(), false);
    EXPECT_EQ(view->model().rowCount(), 3) << "without subfolders, the one level stands";
    view->SetMusicFolder(music.path(), true);
    EXPECT_EQ(view->model().rowCount(), 5);
}

TEST_F(MusicViewTest, AFileStillBeingWrittenIsReadOnceTheFolderIsStill)
{
    music.write(QStringLiteral("4.mp3"), tagged("Delta", "D", "D"));
    // The timer's slot is called directly: 4.mp3, just written, is passed over and the timer is
    // armed again.
    view->tmrWatchTimer();
    EXPECT_EQ(view->model().rowCount(), 3) << "written a moment ago";
    EXPECT_TRUE(timer("tmrWatch")->isActive()) << "looked at again later";
    // Every file's modification time is set ten seconds back, so the folder reads as still.
    for (const QString& name : QDir(music.path()).entryList(QDir::Files)) {
        QFile file(music.file(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                                     QFileDevice::FileModificationTime));
    }
    view->tmrWatchTimer();
    EXPECT_EQ(view->model().rowCount(), 4);
}

// A song of an album with ReplayGain values in its tag.
QByteArray withGain(const char* title, const char* album, const char* trackGain, const char* albumGain)
{
    const auto txxx = [](const QByteArray& what, const QByteArray& value) {
        // A TXXX frame's body is encoding byte 0, the description, a NUL, then the value.
        return mp3::Frame{"TXXX", QByteArray(1, '\0') + what + '\0' + value};
    };
    // An ID3v2.3 tag with title, album and both gains, followed by the audio frames.
    return mp3::id3v2(3, {{"TIT2", mp3::latin1Text(title)},
                          {"TALB", mp3::latin1Text(album)},
                          txxx("REPLAYGAIN_TRACK_GAIN", trackGain),
                          txxx("REPLAYGAIN_ALBUM_GAIN", albumGain)}) +
           mp3::stream({}, 8000);
}

// songs is filled before OpenView so that the view opens on these three files.
struct ReplayGainTest : MusicViewTest {
    void SetUp() override
    {
        songs = {{QStringLiteral("1.mp3"), withGain("Alpha", "Alb", "-3 dB", "-5 dB")},
                 {QStringLiteral("2.mp3"), withGain("Beta", "Alb", "-1 dB", "-5 dB")},
                 {QStringLiteral("3.mp3"), withGain("Gamma", "Other", "+2 dB", "+4 dB")}};
        OpenView();
    }
};

TEST_F(ReplayGainTest, SongsPlayAtTheirTrackOrAlbumGain)
{
    // Each case gives the text the player log appends per song: nothing with gain off, otherwise
    // the gain with two decimals and no plus sign.
    const struct {
        ReplayGainMode mode;
        QStringList gains; // of Alpha, Beta, Gamma played in that order
    } cases[] = {{ReplayGainMode::Off, {"", "", ""}},
                 {ReplayGainMode::Track, {" at -3.00 dB", " at -1.00 dB", " at 2.00 dB"}},
                 // Gamma is no neighbour of a song of its album: it plays at its track's.
                 {ReplayGainMode::Album, {" at -5.00 dB", " at -5.00 dB", " at 2.00 dB"}}};
    for (const auto& c : cases) {
        PlayerPreferences preferences;
        preferences.replayGain = c.mode;
        view->SetPlayerSettings(preferences);
        player->log.clear();
        // Rows are selected again each round, because playing several rows clears the selection.
        select({0, 1, 2});
        view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
        player->finishFile();
        player->finishFile();
        EXPECT_EQ(player->log, (QStringList{"open " + pathOf(0) + c.gains[0], "advance " + pathOf(1) + c.gains[1],
                                            "advance " + pathOf(2) + c.gains[2]}))
            << int(c.mode);
        // Stopping ends the list before the next case.
        view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    }
    // Shuffled, no song plays beside its album's in order: each at its track's gain.
    PlayerPreferences shuffled;
    shuffled.shuffle = true;
    view->SetPlayerSettings(shuffled);
    player->log.clear();
    select({0, 1});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    player->finishFile();
    // Shuffle makes the order unknown, so each gain is only looked for somewhere in the joined
    // log.
    EXPECT_TRUE(player->log.join('|').contains(QStringLiteral(" at -3.00 dB")));
    EXPECT_TRUE(player->log.join('|').contains(QStringLiteral(" at -1.00 dB")));
}

// The row of the library list that plays is shown in bold, in the list and in the queue.
bool shownBold(const QAbstractItemModel& model, int row, int column = 0)
{
    // A cell without a font gives an invalid variant, whose QFont is not bold.
    return model.index(row, column).data(Qt::FontRole).value<QFont>().bold();
}

TEST_F(MusicViewTest, ThePlayerBarStepsThroughTheListAndTheSongPlayingIsMarked)
{
    // Finds the view's tool buttons by object name.
    const auto button = [this](const char* name) { return childNamed<QToolButton>(view.get(), QLatin1String(name)); };
    EXPECT_FALSE(button("btnNext")->isEnabled()) << "no list runs";
    select({0, 1, 2});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    QAbstractItemModel* shown = list()->model();
    EXPECT_TRUE(shownBold(*shown, 0, MediaListModel::TitleColumn));
    EXPECT_FALSE(shownBold(*shown, 1, MediaListModel::TitleColumn));
    // Next opens the next file at once and the caption follows it: 2.mp3 gives "- 2".
    button("btnNext")->click();
    EXPECT_EQ(player->log.last(), "open " + pathOf(1));
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin - 2"));
    EXPECT_TRUE(shownBold(*shown, 1)) << "the mark follows the song";
    EXPECT_FALSE(shownBold(*shown, 0));
    QListView* queue = childNamed<QListView>(view.get(), QStringLiteral("lvwQueue"));
    // The queue's rows follow play order, so its row 1 is the song now playing.
    EXPECT_TRUE(shownBold(*queue->model(), 1));
    button("btnPrevious")->click();
    EXPECT_EQ(player->log.last(), "open " + pathOf(0));
    button("btnStop")->click();
    EXPECT_EQ(player->log.last(), QStringLiteral("stop"));
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin"));
    EXPECT_FALSE(view->IsPlaying());
    // With nothing playing, no row stays bold.
    EXPECT_FALSE(shownBold(*shown, 0)) << "nothing plays";
}

TEST_F(MusicViewTest, TheQueueIsReorderedAndClearedWhileItPlays)
{
    select({0, 1, 2});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    // As soon as play starts, the second selected file is prepared to follow.
    EXPECT_EQ(player->prepared, pathOf(1));
    // The queue button shows the panel and records that in the player settings.
    childNamed<QToolButton>(view.get(), QStringLiteral("btnQueue"))->click();
    EXPECT_TRUE(childNamed<QWidget>(view.get(), QStringLiteral("pnlQueue"))->isVisibleTo(view.get()));
    EXPECT_TRUE(view->PlayerSettings().queueShown);
    QListView* queue = childNamed<QListView>(view.get(), QStringLiteral("lvwQueue"));
    ASSERT_EQ(queue->model()->rowCount(), 3);
    // Queue rows show base names: 1 for 1.mp3.
    EXPECT_EQ(queue->model()->index(0, 0).data().toString(), QStringLiteral("1"));
    queue->setCurrentIndex(queue->model()->index(2, 0));
    // Moving the third entry up makes it next, so it replaces the prepared file.
    childNamed<QPushButton>(view.get(), QStringLiteral("btnQueueUp"))->click();
    EXPECT_EQ(player->prepared, pathOf(2)) << "the song moved up is prepared next";
    // Clearing keeps only the song playing and drops the prepared file, so the end of that song
    // stops play.
    childNamed<QPushButton>(view.get(), QStringLiteral("btnQueueClear"))->click();
    EXPECT_EQ(queue->model()->rowCount(), 1) << "the song playing stays";
    EXPECT_TRUE(player->prepared.isEmpty());
    player->finishFile();
    EXPECT_FALSE(view->IsPlaying());
}

TEST_F(MusicViewTest, RepeatOneAndShuffleFromThePlayerBar)
{
    QToolButton* repeat = childNamed<QToolButton>(view.get(), QStringLiteral("btnRepeat"));
    // Two clicks from Off reach One, and a third returns to Off.
    repeat->click();
    repeat->click();
    EXPECT_EQ(view->PlayerSettings().repeat, RepeatMode::One);
    EXPECT_EQ(repeat->toolTip(), QStringLiteral("Repeat One"));
    select({0, 1});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    player->finishFile();
    player->finishFile();
    // With repeat one, each end advances to the same file again.
    EXPECT_EQ(player->log, (QStringList{"open " + pathOf(0), "advance " + pathOf(0), "advance " + pathOf(0)}));
    repeat->click();
    EXPECT_EQ(view->PlayerSettings().repeat, RepeatMode::Off);
    childNamed<QToolButton>(view.get(), QStringLiteral("btnShuffle"))->click();
    EXPECT_TRUE(view->PlayerSettings().shuffle);
    // Turning shuffle on while the first of two songs plays prepares the other.
    EXPECT_EQ(player->prepared, pathOf(1)) << "of two songs, the other one follows";
}

TEST_F(MusicViewTest, ARepeatedListNoneOfWhoseSongsPlaysEnds)
{
    PlayerPreferences repeated;
    repeated.repeat = RepeatMode::All;
    view->SetPlayerSettings(repeated);
    select({0, 1});
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    // With repeat all, a failure moves on and play continues.
    player->failFile();
    EXPECT_TRUE(view->IsPlaying());
    player->failFile();
    EXPECT_FALSE(view->IsPlaying()) << "the list is not tried round and round";
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin"));
}

TEST_F(MusicViewTest, TheVolumeAndModesAreKeptBetweenRuns)
{
    TestFolder settingsFolder;
    // Points user-scope INI settings at a temporary folder for this test.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    const QString key = QStringLiteral("Software\\TavrinPlayerTest");
    // Loading with nothing saved yields the default preferences.
    EXPECT_EQ(PlayerMemory(key).Load(), PlayerPreferences()) << "nothing kept yet";
    PlayerPreferences kept;
    kept.volume = 73;
    kept.shuffle = true;
    kept.repeat = RepeatMode::All;
    kept.replayGain = ReplayGainMode::Off;
    kept.queueShown = true;
    PlayerMemory(key).Save(kept);
    EXPECT_EQ(PlayerMemory(key).Load(), kept);
    // Loaded preferences reach both the player and the volume slider.
    view->SetPlayerSettings(PlayerMemory(key).Load());
    EXPECT_EQ(player->volume, 73);
    EXPECT_EQ(childNamed<QSlider>(view.get(), QStringLiteral("sldVolume"))->value(), 73);
    // Moving the slider sets the player's volume and the settings kept by the view.
    childNamed<QSlider>(view.get(), QStringLiteral("sldVolume"))->setValue(20);
    EXPECT_EQ(player->volume, 20);
    EXPECT_EQ(view->PlayerSettings().volume, 20);

    // These values are written under the same key but cannot be used by Load: text for the volume
    // and 7 for the repeat mode.
    OpenSettingsFile(key)->setValue(QStringLiteral("Player/Volume"), QStringLiteral("loud"));
    OpenSettingsFile(key)->setValue(QStringLiteral("Player/Repeat"), 7);
    EXPECT_EQ(PlayerMemory(key).Load().volume, 50) << "a value that is no volume keeps the default";
    EXPECT_EQ(PlayerMemory(key).Load().repeat, RepeatMode::Off);
}

} // namespace
