// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/helppages.h"
#include "app/speedbutton.h"
#include "common/fileutils.h"
#include "search/frasearch.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"

#include "downloads/fradownloads.h"
#include "library/framedia.h"
#include "support/mp3builder.h"
#include "support/scopedenvironment.h"
#include "support/selectrows.h"
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every test starts with the window shown, because visibility, geometry and focus checks only hold
// for a shown window.
struct MainWindowTest : MainWindowFixture {
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window->show();
    }

    // The captions as shown, without the marks of their letters.
    QStringList menuTexts(int index)
    {
        // Drops the ampersand that marks the access letter, so "&File" compares as "File".
        const auto shown = [](const QAction* action) { return QString(action->text()).remove(QLatin1Char('&')); };
        QStringList texts;
        // The index picks a top-level menu by its place in the menu bar; each separator inside it
        // is listed as "-", so the expected lists also show where separators fall.
        const QAction* menu = window->menuBar()->actions().at(index);
        texts << shown(menu);
        for (const QAction* item : menu->menu()->actions())
            texts << (item->isSeparator() ? QStringLiteral("-") : shown(item));
        return texts;
    }
};

TEST_F(MainWindowTest, StartsWithItsControls)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavrin"));
    EXPECT_EQ(window->minimumSize(), QSize(648, 465));
    // Each status panel's text starts with a space, and the expectations keep it.
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Not Connected"));
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" No Search in Progress"));
    EXPECT_EQ(window->StatusText(2), QStringLiteral(" Downloads: 0"));
    EXPECT_EQ(window->StatusText(3), QStringLiteral(" Music Files: 0"));
    EXPECT_EQ(menuTexts(0),
              (QStringList{"File", "Connect", "Connect to Host...", "-", "Minimize To Tray", "-", "Exit"}));
    EXPECT_EQ(menuTexts(1), (QStringList{"View", "Music", "Search", "Downloads"}));
    EXPECT_EQ(menuTexts(2), (QStringList{"Extra", "Legal Notice...", "-", "Control Panel..."}));
    EXPECT_EQ(menuTexts(3),
              (QStringList{"Help", "Home...", "-", "Help...", "-", "About..."}));
    EXPECT_FALSE(menuItem("mnuFileConnect")->isEnabled());
    EXPECT_TRUE(menuItem("mnuViewMedia")->isChecked());
    EXPECT_EQ(menuItem("mnuPopMainShow")->text(), QStringLiteral("&Show Tavrin"));
    EXPECT_EQ(menuItem("mnuPopMainExit")->text(), QStringLiteral("E&xit Tavrin"));
    EXPECT_TRUE(button("spdViewMedia")->isChecked());
    EXPECT_EQ(button("spdViewTransfers")->text(), QStringLiteral("Downloads"));
    EXPECT_EQ(button("spdViewTransfers")->toolTip(), QStringLiteral("Monitor your Downloads"));
    EXPECT_EQ(button("spdEditDetails")->toolTip(), QStringLiteral("Edit MP3 Tag of Selected File"));
    EXPECT_EQ(button("spdMoreSources")->Tag, 301);
}

TEST_F(MainWindowTest, SwitchingViewsShowsEachViewsButtonsAtTheSamePlace)
{
    // The six Music-view command buttons; all must hide when another view is chosen and show again
    // on return.
    TSpeedButton* music[] = {button("spdPlayFile"),   button("spdRenameFile"),  button("spdEditDetails"),
                             button("spdDeleteFile"), button("spdLocateMedia"), button("spdRefreshMedia")};
    for (TSpeedButton* b : music)
        EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(button("spdClearSearch")->isVisible());

    window->mnuViewClick(1);
    for (TSpeedButton* b : music)
        EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(button("spdClearSearch")->isVisible());
    EXPECT_TRUE(button("spdDownload")->isVisible());
    EXPECT_FALSE(button("spdPreviewFile")->isVisible());
    // Views share button slots: the first Search button takes the first Music button's exact
    // place, and the second takes the second's.
    EXPECT_EQ(button("spdClearSearch")->geometry(), button("spdPlayFile")->geometry());
    EXPECT_EQ(button("spdDownload")->geometry(), button("spdRenameFile")->geometry());
    EXPECT_TRUE(menuItem("mnuViewSearch")->isChecked());
    EXPECT_FALSE(menuItem("mnuViewMedia")->isChecked());
    EXPECT_TRUE(button("spdViewSearch")->isChecked());
    EXPECT_EQ(window->findChild<QStackedWidget*>()->currentWidget()->objectName(),
              QStringLiteral("fraSearch1"));

    // Switches through the view button instead of the menu, so both routes to a view are
    // exercised.
    window->spdViewButtonClick(button("spdViewTransfers"));
    EXPECT_TRUE(button("spdClearCompleted")->isVisible());
    // The command buttons begin at 345, or further right when the view buttons' captions need
    // more room than the design gave them.
    EXPECT_GE(button("spdPlayFile")->geometry().left(), 345);
    // Buttons step 42 apart, and Clear Completed takes the third slot: with the first slot at 345
    // it starts at 345 + 84 = 429.
    EXPECT_EQ(button("spdClearCompleted")->geometry().left(),
              button("spdPlayFile")->geometry().left() + 2 * 42);
    EXPECT_TRUE(menuItem("mnuViewDownloads")->isChecked());

    window->mnuViewClick(0);
    for (TSpeedButton* b : music)
        EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(button("spdClearCompleted")->isVisible());
    EXPECT_TRUE(button("spdViewMedia")->isVisible());
}

TEST_F(MainWindowTest, NothingClosesBeforeTheEngineStarts)
{
    // The spy counts Closed signals; a count of 0 means the window refused to end.
    QSignalSpy closed(window.get(), &TfrmMain::Closed);
    EXPECT_TRUE(window->EngineStartPending());
    // Before the engine starts, the close box neither closes nor minimises the window.
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    // File > Exit only records the request while the engine start is pending; the window stays up.
    window->mnuFileExitClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->exitSequence().ExitRequested());
    EXPECT_EQ(closed.count(), 0);

    // The exit request stays: after the engine start even the close box ends the program.
    window->tmrInitGnucDNATimer();
    // The timer handler is called directly to start the engine; from then on the recorded exit
    // request lets the close box end the program.
    EXPECT_TRUE(window->exitSequence().EngineStarted());
    EXPECT_FALSE(window->EngineStartPending());
    window->close();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(MainWindowTest, CloseBoxAfterEngineStartHidesToTheTray)
{
    QSignalSpy closed(window.get(), &TfrmMain::Closed);
    // Once the engine has started, with no exit requested, the close box no longer ends the
    // program.
    window->tmrInitGnucDNATimer();
    window->close();
    EXPECT_EQ(closed.count(), 0);
    // The result depends on the machine: with a system tray the window hides to it, without one it
    // is only minimised.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_TRUE(window->isHidden());
        EXPECT_TRUE(window->TrayIconShown());
    } else {
        EXPECT_TRUE(window->isMinimized());
    }
    window->mnuPopMainShowClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());

    // Exit from the tray's menu is what finally emits Closed.
    window->mnuPopMainExitClick();
    EXPECT_EQ(closed.count(), 1);
}

// The end of the session (logout, shutdown, a termination signal) runs the exit steps even
// where the close box and File > Exit would wait: before the engine start, and hidden in the
// tray.
TEST_F(MainWindowTest, SessionEndBeforeTheEngineStartEndsAtOnceAndWritesTheHistories)
{
    QSignalSpy closed(window.get(), &TfrmMain::Closed);
    // A keyword typed before the end, to show the histories are written even though the engine
    // never started.
    window->searchView().AddToHistory(childNamed<QComboBox>(&window->searchView(), QStringLiteral("cmbKeywords")),
                                     QStringLiteral("typed this session"));
    // Unlike close() above, EndSession ends at once before the engine start and cancels the
    // pending start.
    window->EndSession();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->EngineStartPending()) << "no engine starts after the end";
    // The file is read only after the window is destroyed, so the history must be on disk by then.
    window.reset();
    EXPECT_TRUE(TFileUtils::LoadFileText(data(QStringLiteral("keywords.dat")))
                    .contains("typed this session"));
}

TEST_F(MainWindowTest, SessionEndWhileConnectedPausesDisconnectsAndWaitsOnlySoLong)
{
    QSignalSpy closed(window.get(), &TfrmMain::Closed);
    // The recorded engine answers the call named Download#1 with 4, and the pause call expected
    // below carries that 4.
    engine.replies[QStringLiteral("Download#1")] = QList<int32_t>{4};
    startEngine();
    window->ConnectNetwork();
    window->MinimizeToTray();
    // Cleared so that only the calls made by EndSession are checked.
    engine.calls.clear();

    window->EndSession();
    EXPECT_EQ(closed.count(), 0) << "the disconnect is waited for";
    // While connected and hidden in the tray, EndSession must make both engine calls yet not
    // close, waiting for the disconnect.
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("Download#18(4)")));
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("Core#4")));
    EXPECT_TRUE(window->exitSequence().WaitingForSessionEnd());
    // The wait for the disconnect is bounded at 5000 ms at most.
    EXPECT_LE(window->exitSequence().SessionEndWaitLength(), 5000);

    // The engine never reports the disconnect: the end of the wait closes all the same.
    window->tmrSessionEndTimer();
    // Calling the timer handler stands for the wait running out; the window closes without the
    // disconnect.
    EXPECT_EQ(closed.count(), 1);
    window.reset();
    // The three Cache calls happen while the window is destroyed, after Closed.
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Cache#")).size(), 3) << "caches saved";
}

TEST_F(MainWindowTest, SessionEndEndsAsSoonAsTheEngineHasDisconnected)
{
    QSignalSpy closed(window.get(), &TfrmMain::Closed);
    startEngine();
    window->ConnectNetwork();
    window->EndSession();
    // The engine now reports itself disconnected; the disconnect timer handler sees that and
    // closes without waiting for the session-end timer.
    engine.connected = false;
    window->tmrDisconnectTimer();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->exitSequence().WaitingForSessionEnd());
}

TEST_F(MainWindowTest, MenusShowTheirShortcuts)
{
    const std::pair<QAction*, const char*> cases[] = {{menuItem("mnuViewMedia"), "Ctrl+1"},
                                                      {menuItem("mnuViewSearch"), "Ctrl+2"},
                                                      {menuItem("mnuViewDownloads"), "Ctrl+3"},
                                                      {menuItem("mnuFileExit"), "Ctrl+Q"},
                                                      {menuItem("mnuHelpHelp"), "F1"}};
    // The expected text is parsed into a QKeySequence, so the comparison does not depend on how
    // the platform spells the keys.
    for (const auto& [item, keys] : cases)
        EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(keys))) << keys;
}

struct ShortcutTest : MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Key clicks reach window shortcuts only in the active window, so setup fails unless
        // activation happens.
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QString currentView() const
    {
        return window->findChild<QStackedWidget*>()->currentWidget()->objectName();
    }
};

TEST_F(ShortcutTest, ViewsAndSearch)
{
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(currentView(), QStringLiteral("fraSearch1"));
    EXPECT_TRUE(menuItem("mnuViewSearch")->isChecked());
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(currentView(), QStringLiteral("fraDownloads1"));
    EXPECT_TRUE(button("spdClearCompleted")->isVisible());
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(currentView(), QStringLiteral("fraMedia1"));

    // Ctrl+F switches to Search and puts the focus in the keyword entry.
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(currentView(), QStringLiteral("fraSearch1"));
    EXPECT_TRUE(
        childNamed<QComboBox>(&window->searchView(), QStringLiteral("cmbKeywords"))->lineEdit()->hasFocus());
    // Inside the entry the keys type, as they always do.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a b"));
    // Typed text and Delete inside the entry must stay in the entry: the view does not change, and
    // no delete command runs.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(currentView(), QStringLiteral("fraSearch1"));
}

TEST_F(ShortcutTest, ExitKey)
{
    QSignalSpy closed(window.get(), &TfrmMain::Closed);
    window->tmrInitGnucDNATimer();
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(window->exitSequence().ExitRequested());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ShortcutTest, SpacePlaysAndPausesInTheMusicView)
{
    QWidget* list = window->mediaView().findChild<QTableView*>();
    ASSERT_TRUE(list);
    list->setFocus();
    // A file is playing: Space pauses it, and Space again goes on.
    player->open(QStringLiteral("/music/song.mp3"), 0);
    player->log.clear();
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(player->log, (QStringList{QStringLiteral("pause"), QStringLiteral("play")}));
}

// Enter plays the selected songs at once; Space plays them when nothing plays, and otherwise
// pauses and goes on.
TEST_F(ShortcutTest, EnterAndSpacePlayTheSelectedSongs)
{
    const QString folder = appFolder.file(QStringLiteral("Songs"));
    QDir().mkpath(folder);
    // Two short streams: the cases below expect b.mp3 in row 1 and a.mp3 in row 0.
    for (const char* name : {"a.mp3", "b.mp3"})
        appFolder.write(QStringLiteral("Songs/") + QLatin1String(name), mp3::stream({}, 16000));
    TfraMedia* music = &window->mediaView();
    music->SetMusicFolder(folder);
    QTableView* list = childNamed<QTableView>(music, QStringLiteral("lvwMedia"));
    list->setFocus();
    const QString a = QStringLiteral("open ") + folder + QStringLiteral("/a.mp3");
    const QString b = QStringLiteral("open ") + folder + QStringLiteral("/b.mp3");
    struct Case {
        const char* what;
        bool playingFirst; // the first song plays before the key
        int selected;
        Qt::Key key;
        QStringList log;
    };
    const Case cases[] = {
        {"Enter, nothing playing", false, 1, Qt::Key_Return, {b}},
        {"keypad Enter", false, 1, Qt::Key_Enter, {b}},
        {"Enter while another song plays", true, 1, Qt::Key_Return, {"stop", b}},
        {"Space, nothing playing", false, 1, Qt::Key_Space, {b}},
        {"Space while a song plays", true, 1, Qt::Key_Space, {"pause"}},
        {"Enter without a selection", false, -1, Qt::Key_Return, {}},
    };
    for (const Case& c : cases) {
        // Each case starts with nothing playing: the view's own play-or-stop command keeps its
        // state in step, then the player is stopped as well.
        if (music->IsPlaying())
            music->ToolCommand(commandNumber(MediaCommand::PlayOrStop));
        player->stop();
        // To make a song play first, row 0 is selected and played; the selection then moves so the
        // key acts on row 1.
        if (c.playingFirst) {
            SelectRows(list, {0});
            music->PlaySelection();
        }
        list->clearSelection();
        if (c.selected >= 0)
            SelectRows(list, {c.selected});
        // Cleared after the setup so that only the key's effect is compared; for example, Enter
        // while row 0 plays gives "stop" then "open" of b.mp3.
        player->log.clear();
        QTest::keyClick(list, c.key);
        EXPECT_EQ(player->log, c.log) << c.what;
    }
    // No case, including Enter with no selection, may put up a dialog.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "no message on the way";
}

TEST_F(ShortcutTest, DeleteAsksTheUsualQuestionsOnTheSelection)
{
    // The downloads list: the selected download is cancelled after the question.
    window->downloadsView().AddDownload(7, QStringLiteral("Artist - Song.mp3"), 1000, 0);
    window->mnuViewClick(2);
    auto* downloads = window->downloadsView().findChild<QTableView*>();
    downloads->setFocus();
    downloads->selectRow(0);
    // The answer is No, so nothing is cancelled; only the question is checked, and its line break
    // is "\r\n".
    dialogs.confirmReplies = {false};
    QTest::keyClick(downloads, Qt::Key_Delete);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral(
                                 "confirm|Confirm Action|Do you really want to cancel\r\n"
                                 "Artist - Song.mp3 ?")});

    // The Music view asks before deleting; nothing selected asks nothing.
    dialogs.shown.clear();
    window->mnuViewClick(0);
    auto* music = window->mediaView().findChild<QTableView*>();
    music->setFocus();
    // With no row selected, Delete in the Music view asks nothing.
    music->clearSelection();
    QTest::keyClick(music, Qt::Key_Delete);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The close box hides the window to the tray; the first time ever, the tray says so.
TEST_F(MainWindowTest, TrayNoticeIsShownOnlyOnce)
{
    // The first call reports that the notice is due and the second that it is not.
    EXPECT_TRUE(window->ShowTrayNotice());
    EXPECT_FALSE(window->ShowTrayNotice());
    // make_unique builds the new window before the old one is destroyed, so the flag must already
    // be stored when ShowTrayNotice first answers, not written at destruction.
    window = std::make_unique<TfrmMain>(appFolder.path(), *options, ProductKey, engine.factory(),
                                        std::make_unique<RecorderPlayer>());
    EXPECT_FALSE(window->ShowTrayNotice()) << "remembered across starts";
}

TEST_F(MainWindowTest, HelpOpensTheSiteOrTheLocalReadme)
{
    const QString readme = appFolder.write(QStringLiteral("README.md"), "# Tavrin\n");
    struct Case {
        const char* site;
        const char* page;
        QString expected;
    };
    // A site with or without a trailing slash joins the page with one slash; an empty site gives
    // the README in the app folder as a file URL, whatever the page.
    const Case cases[] = {
        {"https://tavrin.example.org", "/index.htm", "https://tavrin.example.org/index.htm"},
        {"https://tavrin.example.org/", "/tavrin/help.htm",
         "https://tavrin.example.org/tavrin/help.htm"},
        {"", "/index.htm", QUrl::fromLocalFile(readme).toString()},
        {"", "/tavrin/help.htm", QUrl::fromLocalFile(readme).toString()}};
    for (const Case& c : cases)
        EXPECT_EQ(
            HelpPages::Address(QString::fromLatin1(c.site), QString::fromLatin1(c.page), appFolder.path()),
            c.expected)
            << c.site << c.page;
}

// What the desktop was asked to open, in place of the desktop's opener.
class OpenedUrls final : public QObject {
    Q_OBJECT
public:
    // Registers this object for file URLs, so QDesktopServices::openUrl calls the open slot named
    // here instead of the desktop's opener; the destructor removes it so later tests are
    // unaffected.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// An installed program opens the README of its own prefix, never the sources it was built from.
TEST_F(MainWindowTest, HelpOpensTheInstalledReadme)
{
    TestFolder prefix;
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    const QString readme = prefix.write(QStringLiteral("share/doc/tavrin/README.md"), "# Tavrin\n");
    // The program folder is prefix/bin, and the README is looked up under the same prefix in
    // share/doc/tavrin.
    window->SetProgramFolder(prefix.file(QStringLiteral("bin")));
    OpenedUrls opened;
    window->mnuHelpHelpClick();
    window->mnuHelpHomeClick();
    // Help and Home both open the installed README, in that order, with no message shown.
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(readme), QUrl::fromLocalFile(readme)}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Without a program to open the README, or without a README, the user is told.
TEST_F(MainWindowTest, HelpSaysWhenItCannotOpen)
{
    TestFolder prefix, empty;
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    const QString readme = prefix.write(QStringLiteral("share/doc/tavrin/README.md"), "# Tavrin\n");
    window->SetProgramFolder(prefix.file(QStringLiteral("bin")));
    {
        // No opener on the path, and none of the desktop's.
        const ScopedEnvironment path("PATH", empty.path());
        // With PATH pointing at an empty folder, no opener is found, and the message names the
        // README that exists.
        window->mnuHelpHelpClick();
    }
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("information|Information|No program was found to open\n") + readme});

    dialogs.shown.clear();
    // With the program folder and both XDG data variables pointing at the empty folder, no README
    // is found anywhere, which gives a different message.
    window->SetProgramFolder(empty.path());
    const ScopedEnvironment dataDirs("XDG_DATA_DIRS", empty.path());
    const ScopedEnvironment dataHome("XDG_DATA_HOME", empty.path());
    window->mnuHelpHelpClick();
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("information|Information|The help file README.md was not found.")});
}

// About names the program's one version (the project's, which the package carries too), its
// licence, and where to read more.
TEST_F(MainWindowTest, AboutBox)
{
    TestFolder prefix;
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    const QString readme = prefix.write(QStringLiteral("share/doc/tavrin/README.md"), "# Tavrin\n");
    window->SetProgramFolder(prefix.file(QStringLiteral("bin")));
    window->mnuHelpAboutClick();
    // TAVRIN_VERSION is a string literal macro joined into the expected text by literal
    // concatenation.
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("information|About Tavrin|Version " TAVRIN_VERSION "\n\nTavrin is free "
                                         "software: you may share and change it under the terms of the GNU General "
                                         "Public License, version 3 or later.\n\nRead more in ") +
                          readme});
}

// Shown again from the tray or by a second start, the window comes back as it was: maximised
// stays maximised, and only a minimising is undone.
TEST_F(MainWindowTest, RestoringKeepsAMaximisedWindowMaximised)
{
    // Maximised once; both cases then run on the same window, so the second starts from whatever
    // state the first restore left.
    window->showMaximized();
    for (const char* how : {"hidden", "minimised"}) {
        if (qstrcmp(how, "hidden") == 0)
            window->hide();
        else
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
        // The window must come back visible and still maximised, with only the minimised flag
        // cleared.
        window->RestoreFromTray();
        EXPECT_TRUE(window->isVisible()) << how;
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized) << how;
        EXPECT_FALSE(window->windowState() & Qt::WindowMinimized) << how;
    }
}

} // namespace

#include "test_mainwindow.moc"
