// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/enginecontract.h"
#include "downloads/fradownloads.h"
#include "downloads/progressdelegate.h"
#include "library/framedia.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"
#include "support/selectrows.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTableView>

namespace {

// Rows are driven straight through the view's methods. The engine records each call as text such
// as "Download#18(1)", and its replies map is keyed the same way.
struct DownloadListTest : MainWindowFixture {
    TfraDownloads* view = nullptr;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The engine is started before the view is taken, so the view's calls reach it.
        startEngine();
        view = &window->downloadsView();
    }
    void select(std::initializer_list<int> rows)
    {
        SelectRows(childNamed<QTableView>(view, QStringLiteral("lvwDownloads")), rows);
    }
    const DownloadRow& row(int i) { return view->downloads().at(i); }
    // What the list shows in a cell.
    QString shown(int i, int column) { return view->downloads().index(i, column).data().toString(); }
    // Leaves id 1 Pending, id 2 Receiving after an update, id 3 Paused through its selected row
    // index 2, and id 4 Complete. Calls are cleared so a test sees only its own.
    void addFour()
    {
        view->AddDownload(1, QStringLiteral("a.mp3"), 4000000, 0);
        view->AddDownload(2, QStringLiteral("b.mp3"), 4000000, 0);
        view->AddDownload(3, QStringLiteral("c.mp3"), 4000000, 0);
        view->AddDownload(4, QStringLiteral("d.mp3"), 4000000, 0);
        // Arguments: id, received, seconds left, bytes a second, then two host counts. With (7, 2)
        // the Hosts column reads "2 of 7".
        view->UpdateDownload(2, 10, 1, 1, 1, 1);
        select({2});
        view->PauseDownloads(true);
        view->DownloadComplete(4);
        engine.calls.clear();
    }
};

TEST_F(DownloadListTest, ProgressSpeedTimeAndHosts)
{
    // Fatal mode stops the test at the first inconsistency in the model's signals or indexes.
    QAbstractItemModelTester tester(&view->downloads(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // 1,000,000 received of 4,000,000 gives 25 percent.
    view->AddDownload(7, QStringLiteral("song.mp3"), 4000000, 1000000);
    EXPECT_EQ(row(0).progress, 25);
    EXPECT_EQ(row(0).status, DownloadStatus::Pending);
    EXPECT_EQ(shown(0, DownloadsModel::StatusColumn), QStringLiteral("Pending"));
    // Index 2 of the status bar counts the list's rows.
    EXPECT_EQ(window->StatusText(2), QStringLiteral(" Downloads: 1"));
    // With a size of 0, progress stays 0 even after bytes arrive.
    view->AddDownload(8, QStringLiteral("unknown size.mp3"), 0, 500);
    EXPECT_EQ(row(1).progress, 0) << "no division by a size of 0";
    view->UpdateDownload(8, 900, 10, 10, 1, 1);
    EXPECT_EQ(row(1).progress, 0);

    view->UpdateDownload(7, 2000000, 90061, 2560, 7, 2);
    // 90061 s is 25 h 1 min 1 s. Hours go past 24 instead of wrapping.
    EXPECT_EQ(shown(0, DownloadsModel::EtaColumn), QStringLiteral("25:01:01"));
    EXPECT_EQ(shown(0, DownloadsModel::SpeedColumn), QStringLiteral("2 KB/s"));
    EXPECT_EQ(shown(0, DownloadsModel::HostsColumn), QStringLiteral("2 of 7"));
    EXPECT_EQ(row(0).progress, 50);
    EXPECT_EQ(row(0).status, DownloadStatus::Receiving);
    EXPECT_EQ(shown(0, DownloadsModel::StatusColumn), QStringLiteral("Receiving"));
    // The rate is in bytes a second, and says so.
    const std::pair<int, const char*> speeds[] = {{1023, "1023 B/s"}, {1024, "1 KB/s"}, {2560, "2 KB/s"},
                                                   {2048, "2 KB/s"}, {3584, "4 KB/s"}, {0, "0 B/s"},
                                                   {32768, "32 KB/s"}};
    for (const auto& [rate, text] : speeds)
        EXPECT_EQ(DownloadsModel::SpeedText(rate), QString::fromLatin1(text)) << rate;
    // An update for an id the list lacks changes no row and trips no model check.
    view->UpdateDownload(99, 1, 1, 1, 1, 1); // unknown: ignored
}

TEST_F(DownloadListTest, PausedRowTurnsReceivingAndSpeedSortsEmptyFirst)
{
    view->AddDownload(1, QStringLiteral("a.mp3"), 1000, 0);
    view->AddDownload(2, QStringLiteral("b.mp3"), 1000, 0);
    view->AddDownload(3, QStringLiteral("c.mp3"), 1000, 0);
    view->UpdateDownload(1, 10, 5, 1024, 1, 1); // 1 KB/s
    view->UpdateDownload(2, 10, 5, 900, 1, 1);  // 900 B/s
    select({0});
    view->PauseDownloads(true);
    EXPECT_EQ(row(0).status, DownloadStatus::Paused);
    // A paused row shows no speed.
    EXPECT_TRUE(shown(0, DownloadsModel::SpeedColumn).isEmpty());
    view->UpdateDownload(1, 20, 5, 1024, 1, 1);
    EXPECT_EQ(row(0).status, DownloadStatus::Receiving);

    // Ascending by rate, with an empty speed first: c.mp3 never had one, b.mp3 has 900 B/s and
    // a.mp3 has 1024 B/s.
    view->downloads().columnClicked(DownloadsModel::SpeedColumn);
    EXPECT_EQ(row(0).fileName, QStringLiteral("c.mp3"));
    EXPECT_EQ(row(1).fileName, QStringLiteral("b.mp3"));
    EXPECT_EQ(row(2).fileName, QStringLiteral("a.mp3"));
}

TEST_F(DownloadListTest, PauseAllResumeAndFindMoreHostsByState)
{
    addFour(); // Pending, Receiving, Paused, Complete
    // Pause all sends calls for ids 1 and 2 only. The paused and complete rows get none.
    view->PauseDownloads(false);
    EXPECT_EQ(engine.calls, (QStringList{"Download#18(1)", "Download#18(2)"}));
    EXPECT_EQ(row(2).status, DownloadStatus::Paused);
    EXPECT_EQ(row(3).status, DownloadStatus::Complete);

    engine.calls.clear();
    select({1, 3});
    // Of the selected rows, only the one paused by pause-all is resumed. The complete row is
    // skipped.
    view->ResumeDownloads(true);
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("Download#17(2)")});
    EXPECT_EQ(row(1).status, DownloadStatus::Pending);
    view->UpdateDownload(2, 10, 1, 1, 1, 1);
    engine.calls.clear();
    view->ResumeDownloads(true);
    EXPECT_TRUE(engine.calls.isEmpty()) << "a receiving row is not resumed";
    select({0, 1});
    // Row 0 is still paused, so only the receiving id 2 is sent a call.
    view->FindMoreHosts();
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("Download#21(2)")}) << "the paused row asks nothing";
}

TEST_F(DownloadListTest, CancelQuestionsAndClearing)
{
    addFour();
    select({1});
    dialogs.confirmReplies = {false};
    // The reply is no, so nothing is sent and the row keeps its state.
    view->CancelDownloads(true);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("confirm|Confirm Action|Do you really want to cancel\r\nb.mp3 ?"));
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_EQ(row(1).status, DownloadStatus::Receiving);

    select({0, 1});
    dialogs.confirmReplies = {true};
    view->CancelDownloads(true);
    EXPECT_EQ(dialogs.shown.last(),
              QStringLiteral("confirm|Confirm Action|Do you really want to cancel the selected downloads ?"));
    // Each cancelled row gets its two calls before the next row's.
    EXPECT_EQ(engine.calls, (QStringList{"Download#18(1)", "Download#19(1)", "Download#18(2)", "Download#19(2)"}));
    EXPECT_TRUE(view->listHasFocus());

    options->ClearCompleted = true;
    engine.calls.clear();
    dialogs.confirmReplies = {true};
    // Only the paused id 3 is still live, so it alone gets calls. With ClearCompleted set, the
    // complete row leaves the list too, emptying it.
    view->CancelDownloads(false);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("confirm|Confirm Action|Do you really want to cancel all downloads ?"));
    EXPECT_EQ(engine.calls, (QStringList{"Download#18(3)", "Download#19(3)"}));
    EXPECT_EQ(view->downloads().rowCount(), 0);
    EXPECT_EQ(window->StatusText(2), QStringLiteral(" Downloads: 0"));
}

TEST_F(DownloadListTest, CompletionHandsTheFileToTheLibrary)
{
    QDir().mkpath(appFolder.file(QStringLiteral("My Music")));
    window->mediaView().SetMusicFolder(appFolder.file(QStringLiteral("My Music")));
    view->AddDownload(5, QStringLiteral("Artist - Song.mp3"), 200000, 0);
    // Replies for download 5, read by the list when the OnUpdate event for id 5 arrives.
    engine.replies[QStringLiteral("Download#2(5)")] = int32_t(DownloadState::Complete);
    engine.replies[QStringLiteral("Download#4(5)")] = QStringLiteral("Artist - Song.mp3");
    engine.replies[QStringLiteral("Download#6(5)")] = int32_t(200000);
    engine.Download->raise(DownloadEvent::OnUpdate, {5});
    EXPECT_EQ(row(0).status, DownloadStatus::Complete);
    EXPECT_EQ(row(0).progress, 100);
    EXPECT_EQ(row(0).received, 200000);
    EXPECT_EQ(window->mediaView().model().rowCount(), 1);
    // The library title is the file name without its extension.
    EXPECT_EQ(window->mediaView().model().at(0).title, QStringLiteral("Artist - Song"));
}

// Engine states beyond completion: a download waiting for a slot or a source, and one that
// could not be written, as the main window hears of them.
TEST_F(DownloadListTest, QueuedAndFailedDownloadsSaySoAndFailedOnesResume)
{
    view->AddDownload(1, QStringLiteral("a.mp3"), 1000, 0);
    view->AddDownload(2, QStringLiteral("b.mp3"), 1000, 0);
    view->AddDownload(3, QStringLiteral("c.mp3"), 1000, 0);
    // Gives row 0 received bytes, to check they survive the Queued state.
    view->UpdateDownload(1, 500, 5, 100, 3, 1);
    const struct {
        int32_t id;
        DownloadState state;
        const char* status;
        const char* tip; // what the row's tool tip says, in part
    } cases[] = {{1, DownloadState::Queued, "Queued", "Waiting for a free place"},
                 {2, DownloadState::DiskFull, "Disk full", "make room, then resume"},
                 {3, DownloadState::NotWritable, "Can't write", "choose another one in the Control Panel"}};
    for (const auto& c : cases) {
        engine.replies[QStringLiteral("Download#2(%1)").arg(c.id)] = int32_t(c.state);
        engine.Download->raise(DownloadEvent::OnUpdate, {c.id});
        // Ids 1 to 3 were added in order, so id - 1 is the row.
        EXPECT_EQ(shown(c.id - 1, DownloadsModel::StatusColumn), QString::fromLatin1(c.status));
        EXPECT_TRUE(view->downloads()
                        .data(view->downloads().index(c.id - 1, DownloadsModel::StatusColumn), Qt::ToolTipRole)
                        .toString()
                        .contains(QLatin1String(c.tip)))
            << c.status;
        for (int column :
             {DownloadsModel::EtaColumn, DownloadsModel::SpeedColumn, DownloadsModel::HostsColumn})
            EXPECT_TRUE(shown(c.id - 1, column).isEmpty()) << column;
    }
    EXPECT_EQ(row(0).received, 500) << "what arrived stays shown";

    engine.calls.clear();
    // Resume all sends calls only to the disk-full and unwritable rows. The queued row gets none.
    view->ResumeDownloads(false);
    EXPECT_EQ(engine.calls, (QStringList{"Download#17(2)", "Download#17(3)"})) << "failed rows are tried again";
    EXPECT_EQ(row(1).status, DownloadStatus::Pending);
    engine.calls.clear();
    select({0});
    view->FindMoreHosts();
    view->PauseDownloads(true);
    // FindMoreHosts and Pause both reach the queued row, as they do a receiving one.
    EXPECT_EQ(engine.calls, (QStringList{"Download#21(1)", "Download#18(1)"})) << "a queued row is a live one";
    EXPECT_EQ(row(0).status, DownloadStatus::Paused);
}

// The engine pauses every download at exit; only those the user paused come back paused.
// Every state explains itself in the row's tool tip.
TEST(DownloadStates, EachStateHasATip)
{
    QStringList tips;
    // Walks every status from Pending to NotWritable by integer value. The tips must be non-empty
    // and pairwise distinct.
    for (int state = int(DownloadStatus::Pending); state <= int(DownloadStatus::NotWritable); ++state) {
        const QString tip = DownloadsModel::StatusTip(DownloadStatus(state));
        EXPECT_FALSE(tip.isEmpty()) << state;
        EXPECT_FALSE(tips.contains(tip)) << state;
        tips << tip;
    }
}

TEST_F(DownloadListTest, DownloadsTheUserPausedStayPausedAfterARestart)
{
    view->AddDownload(7, QStringLiteral("a.mp3"), 1000, 10);
    view->AddDownload(8, QStringLiteral("b.mp3"), 1000, 20);
    select({0});
    view->PauseDownloads(true);
    // Closing as at exit, before the window goes.
    window->StopAllDownloads();
    window.reset();
    // A window closed before its engine started lists nothing and forgets nothing.
    std::make_unique<TfrmMain>(appFolder.path(), *options, ProductKey, engine.factory(),
                               std::make_unique<RecorderPlayer>())
        .reset();

    // The engine reports downloads 7 and 8 as the ones it kept.
    engine.replies[QStringLiteral("Download#1")] = QList<int32_t>{7, 8};
    engine.calls.clear();
    window = std::make_unique<TfrmMain>(appFolder.path(), *options, ProductKey, engine.factory(),
                                        std::make_unique<RecorderPlayer>());
    // Run by hand, this fills the list from the engine's reply.
    window->tmrInitGnucDNATimer();
    view = &window->downloadsView();
    ASSERT_EQ(view->downloads().rowCount(), 2);
    EXPECT_EQ(row(0).status, DownloadStatus::Paused);
    EXPECT_EQ(row(1).status, DownloadStatus::Pending);
    // Only id 8, which the user did not pause, is sent a Download#17 call.
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Download#17")), QStringList{QStringLiteral("Download#17(8)")})
        << "the others are restarted as ever";
    engine.calls.clear();
    select({0});
    view->ResumeDownloads(true);
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("Download#17(7)")});
}

TEST_F(DownloadListTest, PreviewRules)
{
    view->AddDownload(1, QStringLiteral("a.mp3"), 1000, 0);
    view->AddDownload(2, QStringLiteral("b.wav"), 1000, 0);
    view->ToolCommand(commandNumber(DownloadsCommand::Preview));
    // With nothing selected, Preview only tells the user to select a download.
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("information|Information|Please select a download to preview."));
    select({1});
    view->ToolCommand(commandNumber(DownloadsCommand::Preview));
    EXPECT_TRUE(engine.calls.isEmpty()) << "not music: nothing";
    // The path the engine gives for download 1 is what the player is asked to open.
    engine.replies[QStringLiteral("Download#38(1)")] = QStringLiteral("/partials/a.mp3");
    select({0});
    view->ToolCommand(commandNumber(DownloadsCommand::Preview));
    EXPECT_EQ(player->log.last(), QStringLiteral("open /partials/a.mp3"));

    view->popDownloadsPopup();
    EXPECT_TRUE(childNamed<QAction>(view, QStringLiteral("mnuPopDownloadsPreview"))->isEnabled());
    select({0, 1});
    view->popDownloadsPopup();
    // Preview is enabled for a single music row but not for two rows. Cancel and Clear Completed
    // stay enabled.
    EXPECT_FALSE(childNamed<QAction>(view, QStringLiteral("mnuPopDownloadsPreview"))->isEnabled());
    EXPECT_TRUE(childNamed<QAction>(view, QStringLiteral("mnuPopDownloadsCancel"))->isEnabled());
    EXPECT_TRUE(childNamed<QAction>(view, QStringLiteral("mnuPopDownloadsClearCompleted"))->isEnabled());
}

// Size and Received read as the other lists' sizes do, and still sort by their bytes.
TEST_F(DownloadListTest, SizesReadAsSizeTextsAndSortByBytes)
{
    view->AddDownload(1, QStringLiteral("big.mp3"), 39615128, 1000);
    view->AddDownload(2, QStringLiteral("small.mp3"), 900, 900);
    view->AddDownload(3, QStringLiteral("middle.mp3"), 1024, 512);
    const auto text = [this](int row, int column) {
        return view->downloads().index(row, column).data().toString();
    };
    const struct {
        int row;
        int column;
        const char* expected;
    } cases[] = {{0, DownloadsModel::SizeColumn, "38.69 MB"},
                 {0, DownloadsModel::ReceivedColumn, "1000 bytes"},
                 {1, DownloadsModel::SizeColumn, "900 bytes"},
                 {2, DownloadsModel::SizeColumn, "1.00 KB"},
                 {2, DownloadsModel::ReceivedColumn, "512 bytes"}};
    for (const auto& c : cases)
        EXPECT_EQ(text(c.row, c.column), QString::fromLatin1(c.expected)) << c.row << " " << c.column;

    view->UpdateDownload(1, 2048000, 10, 1024, 1, 1);
    EXPECT_EQ(text(0, DownloadsModel::ReceivedColumn), QStringLiteral("2.00 MB"));
    // Sorting uses the byte counts, not the texts: 900, then 1024, then 39,615,128.
    view->downloads().columnClicked(DownloadsModel::SizeColumn);
    EXPECT_EQ((QStringList{row(0).fileName, row(1).fileName, row(2).fileName}),
              (QStringList{"small.mp3", "middle.mp3", "big.mp3"}));
}

// The progress bar of a selected row stays a bar: grey fill on the button face, with the
// selection colour only around it.
TEST(ProgressBarTest, SelectedRowsKeepTheirBarDrawn)
{
    DownloadsModel model;
    DownloadRow half;
    half.progress = 50;
    model.append(half);
    // Fixed colours, so each expected pixel is known exactly.
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, QColor(224, 224, 224));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 160));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    const struct {
        bool selected;
        bool focus;
        QColor around;
    } cases[] = {{false, false, Qt::white},
                 {false, true, Qt::white},
                 {true, false, QColor(224, 224, 224)},
                 {true, true, QColor(0, 0, 160)}};
    for (const auto& c : cases) {
        bool listHasFocus = c.focus;
        ProgressDelegate delegate(listHasFocus, nullptr);
        QImage cell(108, 20, QImage::Format_RGB32);
        // Red marks any pixel the delegate leaves unpainted.
        cell.fill(Qt::red);
        QStyleOptionViewItem option;
        option.rect = cell.rect();
        option.palette = palette;
        option.state = QStyle::State_Enabled;
        if (c.selected)
            option.state |= QStyle::State_Selected;
        QPainter painter(&cell);
        delegate.paint(&painter, option, model.index(0, DownloadsModel::ProgressColumn));
        painter.end();
        const auto at = [&cell](int x, int y) { return QColor(cell.pixel(x, y)); };
        // The top edge shows what surrounds the bar: white when not selected, the button grey when
        // selected without focus, and the highlight when selected with focus.
        EXPECT_EQ(at(50, 0), c.around) << c.selected << c.focus;
        EXPECT_EQ(at(1, 10), QColor(Qt::black)) << "frame, " << c.selected << c.focus;
        // At 50 percent, x = 20 lies in the filled half and x = 90 in the empty half, with the
        // frame at x = 1.
        EXPECT_EQ(at(20, 10), QColor(128, 128, 128)) << "the filled half, " << c.selected << c.focus;
        EXPECT_EQ(at(90, 10), QColor(224, 224, 224)) << "the empty half, " << c.selected << c.focus;
    }
}

} // namespace
