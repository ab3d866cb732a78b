// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fileutils.h"
#include "fakehost.h"
#include "library/framedia.h"
#include "library/frmmediadetails.h"
#include "support/childnamed.h"
#include "support/mp3builder.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/scopedenvironment.h"
#include "support/selectrows.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Fixture for the media view's commands. Members are built in the order declared, so dataHome
// exists before trashHere points the environment at it, and view, declared last, is destroyed
// first while host and dialogs still exist.
struct CommandsTest : ::testing::Test {
    TestFolder app;
    TestFolder music;
    // Deleted files go to the desktop's trash, here one of the test's own.
    TestFolder dataHome;
    // The desktop trash lives under XDG_DATA_HOME, so this sends deleted files to dataHome/Trash,
    // which DeletedFilesGoToTheTrash then reads.
    ScopedEnvironment trashHere{"XDG_DATA_HOME", dataHome.path()};
    // Each shown dialog is recorded as one string of its kind, caption and text joined by "|".
    // Answers come from queued textReplies, confirmReplies and modalScripts.
    RecordingDialogs dialogs;
    FakeHost host{app.path()};
    std::unique_ptr<TfraMedia> view;

    void SetUp() override
    {
        QDir(app.path()).mkdir(QStringLiteral("Data"));
        // The names sort as a, b, c, and the tests rely on rows 0, 1 and 2 being these files in
        // this order. The files carry no tags, so a row's title is expected to be the file name
        // without its extension, such as "c song".
        for (const char* name : {"a song.mp3", "b song.mp3", "c song.mp3"})
            music.write(QString::fromLatin1(name), mp3::stream({}, 16000));
        // The view is created only after the files are written, and Initialize runs before the
        // music folder is set.
        view = std::make_unique<TfraMedia>(host, std::make_unique<RecorderPlayer>());
        view->Initialize();
        view->SetMusicFolder(music.path());
    }

    // Row numbers are positions in the lvwMedia table.
    void select(std::initializer_list<int> rows)
    {
        SelectRows(childNamed<QTableView>(view.get(), QStringLiteral("lvwMedia")), rows);
    }

    // QDir's default sorting is by name ignoring case, so "A Song.MP3" still lists before "b
    // song.mp3".
    QStringList files() const { return QDir(music.path()).entryList(QDir::Files); }
};

TEST_F(CommandsTest, RenameRules)
{
    // Nothing is selected yet, so no rename prompt is shown, only the information message.
    view->ToolCommand(commandNumber(MediaCommand::Rename));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("information|Information|Please select a file to rename."));

    select({0});
    // Each name uses up one queued reply, and none of them renames the file: an empty stem,
    // another extension, the same name, a taken name and a name with a folder.
    for (const char* refused : {".mp3", "a song.wav", "a song.mp3", "b song.mp3", "x/y.mp3"}) {
        dialogs.textReplies << QString::fromLatin1(refused);
        view->ToolCommand(commandNumber(MediaCommand::Rename));
    }
    // An empty reply stands for pressing Cancel.
    dialogs.textReplies << QString(); // Cancel
    view->ToolCommand(commandNumber(MediaCommand::Rename));
    EXPECT_EQ(files(), (QStringList{"a song.mp3", "b song.mp3", "c song.mp3"}));
    // After Cancel the last dialog is still the prompt, whose last field is the current file name
    // offered as the default.
    EXPECT_EQ(dialogs.shown.last(),
              QStringLiteral("ask|Rename File|Please enter the new name for the file.|a song.mp3"));

    // Only the letter case differs, even in the extension, and the rename is accepted, whereas "a
    // song.wav" above was refused.
    dialogs.textReplies << QStringLiteral("A Song.MP3");
    view->ToolCommand(commandNumber(MediaCommand::Rename));
    EXPECT_EQ(files(), (QStringList{"A Song.MP3", "b song.mp3", "c song.mp3"}));
    EXPECT_EQ(view->model().at(0).fileName, QStringLiteral("A Song.MP3"));
    EXPECT_EQ(view->model().at(0).title, QStringLiteral("a song")) << "the title stays";
    // The stored record is looked up by folder and new file name; front() expects at least one
    // match.
    EXPECT_EQ(view->database().FindMedia(music.path(), QStringLiteral("A Song.MP3")).front().fFileName,
              QStringLiteral("A Song.MP3"));
}

TEST_F(CommandsTest, DeleteAsksThenRemovesFileRowAndRecord)
{
    select({1});
    // The first confirmation is answered No, and all three files must remain.
    dialogs.confirmReplies = {false};
    view->ToolCommand(commandNumber(MediaCommand::Delete));
    EXPECT_EQ(dialogs.shown.last(),
              QStringLiteral("confirm|Confirm Action|Do you really want to delete\nb song.mp3 ?\nIt goes to the trash."));
    EXPECT_EQ(files().size(), 3);

    select({0, 1, 2});
    dialogs.confirmReplies = {true};
    view->ToolCommand(commandNumber(MediaCommand::Delete));
    EXPECT_EQ(dialogs.shown.last(),
              QStringLiteral("confirm|Confirm Action|Do you really want to delete the selected files ?\nThey go to the trash."));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(view->model().rowCount(), 0);
    EXPECT_TRUE(view->database().SelectAllMedia().empty());
    // Host panel 3 shows the file count after the rows are removed.
    EXPECT_EQ(host.panels[3], QStringLiteral(" Music Files: 0"));

    const qsizetype asked = dialogs.shown.size();
    // Every row was deleted, so the selection is empty and the command must not ask anything.
    view->ToolCommand(commandNumber(MediaCommand::Delete));
    EXPECT_EQ(dialogs.shown.size(), asked) << "nothing selected: no question";
}

// A rename that the name or the folder refuses says why; the file, row and record stay.
TEST_F(CommandsTest, RefusedRenamesSayWhy)
{
    // "sub" exists, so "sub/x.mp3" names a real folder and must still be refused.
    QDir(music.path()).mkdir(QStringLiteral("sub"));
    select({0});
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"b song.mp3",
         "information|Information|The file was not renamed: a file named\nb song.mp3\nis already there."},
        {"../x.mp3", "information|Information|The file was not renamed: a file name cannot hold a folder "
                     "(\"/\").\n../x.mp3"},
        {"sub/x.mp3", "information|Information|The file was not renamed: a file name cannot hold a folder "
                      "(\"/\").\nsub/x.mp3"},
        // Quiet as ever: the same name, a name too short, another extension.
        {"a song.mp3", nullptr},
        {".mp3", nullptr},
        {"a song.ogg", nullptr},
    };
    for (const auto& c : cases) {
        // Clearing the record makes entry 0 the prompt, so mid(1) holds only what the command
        // showed afterwards.
        dialogs.shown.clear();
        dialogs.textReplies << QString::fromLatin1(c.name);
        view->ToolCommand(commandNumber(MediaCommand::Rename));
        // A null message means the refusal shows nothing after the prompt.
        const QStringList expected = c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{};
        EXPECT_EQ(dialogs.shown.mid(1), expected) << c.name;
    }
    EXPECT_EQ(files(), (QStringList{"a song.mp3", "b song.mp3", "c song.mp3"}));
    // "../x.mp3" would land beside the music folder; nothing may appear there.
    EXPECT_FALSE(QFile::exists(music.file(QStringLiteral("../x.mp3"))));
    EXPECT_EQ(view->model().at(0).fileName, QStringLiteral("a song.mp3"));

    // A file gone from the folder: the file system's reason is given.
    QFile::remove(music.file(QStringLiteral("a song.mp3")));
    dialogs.shown.clear();
    dialogs.textReplies << QStringLiteral("new name.mp3");
    view->ToolCommand(commandNumber(MediaCommand::Rename));
    // Only the prompt and one message are expected. The message is matched by its opening words
    // because the file system's reason text varies.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith(
        QStringLiteral("information|Information|The file could not be renamed:\n")))
        << dialogs.shown[1].toStdString();
}

// Delete moves the files to the desktop's trash, where a file manager can put them back.
TEST_F(CommandsTest, DeletedFilesGoToTheTrash)
{
    select({0, 2});
    dialogs.confirmReplies = {true};
    view->ToolCommand(commandNumber(MediaCommand::Delete));
    EXPECT_EQ(files(), QStringList{QStringLiteral("b song.mp3")});
    // Each trashed file lies under Trash/files, and Trash/info holds a matching .trashinfo file
    // whose Path= entry records where it came from.
    const QString trash = dataHome.file(QStringLiteral("Trash"));
    EXPECT_EQ(QDir(trash + QStringLiteral("/files")).entryList(QDir::Files),
              (QStringList{"a song.mp3", "c song.mp3"}));
    const QByteArray info = TFileUtils::LoadFileText(trash + QStringLiteral("/info/a song.mp3.trashinfo"));
    EXPECT_TRUE(info.contains("Path=")) << info.constData();
    EXPECT_EQ(view->model().rowCount(), 1);
    // A delete that fully succeeds shows only the confirmation.
    EXPECT_EQ(dialogs.shown.size(), 1) << "only the question";

    // A file the trash cannot take keeps its row and record, and the user is told.
    QFile::remove(music.file(QStringLiteral("b song.mp3")));
    // After the deletion above, b song.mp3 is the only row, so row 0 is it.
    select({0});
    dialogs.confirmReplies = {true};
    view->ToolCommand(commandNumber(MediaCommand::Delete));
    EXPECT_EQ(view->model().rowCount(), 1);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("information|Information|These files could not be moved "
                                                   "to the trash and were kept:\nb song.mp3"));
}

TEST_F(CommandsTest, EditDetailsTrimsAndUpdatesRowAndRecord)
{
    select({2});
    // The script runs against the dialog when it opens. Inside this lambda a failed ASSERT returns
    // from the lambda only, not from the test.
    dialogs.modalScripts.push_back([](QDialog& details) {
        ASSERT_TRUE(qobject_cast<TfrmMediaDetails*>(&details));
        EXPECT_EQ(details.windowTitle(), QStringLiteral("File Details"));
        auto* title = childNamed<QLineEdit>(&details, QStringLiteral("txtTitle"));
        EXPECT_EQ(title->text(), QStringLiteral("c song"));
        EXPECT_EQ(childNamed<QLineEdit>(&details, QStringLiteral("txtYear"))->maxLength(), 4);
        childNamed<QComboBox>(&details, QStringLiteral("cmbArtists"))
            ->setEditText(QStringLiteral("  Queen "));
        // Leading and trailing tabs and spaces are trimmed, and the inner quotes are kept.
        title->setText(QStringLiteral("\tBohemian \"Rhapsody\" "));
        childNamed<QPushButton>(&details, QStringLiteral("cmdOK"))->click();
    });
    view->ToolCommand(commandNumber(MediaCommand::EditDetails));
    // Row 2 is still c song.mp3 after the edit, so its new values are read in place.
    EXPECT_EQ(view->model().at(2).artist, QStringLiteral("Queen"));
    EXPECT_EQ(view->model().at(2).title, QStringLiteral("Bohemian \"Rhapsody\""));
    const MediaRecord stored = view->database().FindMedia(music.path(), QStringLiteral("c song.mp3")).front();
    EXPECT_EQ(stored.fArtist, QStringLiteral("Queen"));

    dialogs.modalScripts.push_back([](QDialog& details) {
        auto* artists = childNamed<QComboBox>(&details, QStringLiteral("cmbArtists"));
        // The artist list now contains the artist stored above, at index 0.
        EXPECT_EQ(artists->findText(QStringLiteral("Queen")), 0) << "lists every artist";
        artists->setEditText(QStringLiteral("Nobody"));
        childNamed<QPushButton>(&details, QStringLiteral("cmdCancel"))->click();
    });
    view->ToolCommand(commandNumber(MediaCommand::EditDetails));
    // Cancel drops the typed "Nobody", and the row keeps the stored artist.
    EXPECT_EQ(view->model().at(2).artist, QStringLiteral("Queen"));

    select({0, 1});
    const qsizetype shown = dialogs.shown.size();
    view->ToolCommand(commandNumber(MediaCommand::EditDetails));
    EXPECT_EQ(dialogs.shown.size(), shown) << "two rows: nothing happens";
}

// The list's context menu offers what fits the selection, and its items run the view's commands.
TEST_F(CommandsTest, ContextMenuFollowsTheSelection)
{
    // The menu is read only after the hasher goes idle, so the enabled states do not shift while
    // the cases run.
    waitUntil([this] { return view->hasher().Idle(); }, 20000);
    auto* list = childNamed<QTableView>(view.get(), QStringLiteral("lvwMedia"));
    auto* menu = childNamed<QMenu>(view.get(), QStringLiteral("popMedia"));
    // Lists the enabled items in menu order, skipping separators.
    const auto offered = [&] {
        QStringList enabled;
        for (const QAction* item : menu->actions())
            if (!item->isSeparator() && item->isEnabled())
                enabled << item->text();
        return enabled;
    };
    const struct {
        int selected; // the first rows
        QStringList enabled;
    } cases[] = {
        {0, {"Locate...", "Refresh"}},
        {1, {"Play", "Rename...", "Edit Details...", "Delete", "Locate...", "Refresh", "Copy Magnet Link"}},
        {2, {"Play", "Delete", "Locate...", "Refresh", "Copy Magnet Link"}},
    };
    for (const auto& c : cases) {
        list->clearSelection();
        for (int row = 0; row < c.selected; ++row)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Emitting the signal stands in for a right click inside the list.
        emit list->customContextMenuRequested(QPoint(4, 4));
        EXPECT_EQ(offered(), c.enabled) << c.selected << " selected";
        menu->hide();
    }

    select({1});
    emit list->customContextMenuRequested(QPoint(4, 4));
    // Triggering the menu's Rename item must open the same prompt as the command, offering the
    // selected row's name.
    for (QAction* item : menu->actions())
        if (item->text() == QStringLiteral("Rename..."))
            item->trigger();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.last(),
              QStringLiteral("ask|Rename File|Please enter the new name for the file.|b song.mp3"));
}

} // namespace
