// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fileutils.h"
#include "library/framedia.h"
#include "search/frasearch.h"
#include "settings/frmoptions.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"
#include "web/liveupdate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <unistd.h>

namespace {

struct ControlPanelTest : MainWindowFixture {
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        appFolder.write(QStringLiteral("Data/keywords.dat"), "saved words\r\n");
        appFolder.write(QStringLiteral("Data/artists.dat"), "Saved Artist\r\n");
        // As if the window had started with these files.
        window->searchView().ReloadHistory();
    }

    // Runs the Control Panel; script acts on the dialog while it is shown.
    void controlPanel(const std::function<void(TfrmOptions&)>& script)
    {
        dialogs.modalScripts.push_back(
            [script](QDialog& dialog) { script(static_cast<TfrmOptions&>(dialog)); });
        window->ShowControlPanel();
    }

    TOptions stored()
    {
        TOptions options(appFolder.path());
        options.Load(ProductKey);
        return options;
    }
};

TEST_F(ControlPanelTest, CancelChangesNothingButReloadsTheHistories)
{
    QComboBox* keywords = childNamed<QComboBox>(&window->searchView(), QStringLiteral("cmbKeywords"));
    window->searchView().AddToHistory(keywords, QStringLiteral("typed this session"));
    controlPanel([](TfrmOptions& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Control Panel"));
        childNamed<QCheckBox>(&dialog, QStringLiteral("chkAutoConnect"))->setChecked(true);
        childNamed<QPushButton>(&dialog, QStringLiteral("cmdCancel"))->click();
    });
    EXPECT_FALSE(options->AutoConnect);
    EXPECT_FALSE(QSettings(settingsFolder.file(QStringLiteral("TavrinTest/TavrinTest.ini")),
                           QSettings::IniFormat).contains(QStringLiteral("Options/AutoConnect")));
    // The searches of this session are written before the lists are read back, so none is lost.
    EXPECT_EQ(keywords->count(), 2);
    EXPECT_EQ(keywords->itemText(0), QStringLiteral("typed this session"));
    EXPECT_EQ(keywords->itemText(1), QStringLiteral("saved words"));
}

TEST_F(ControlPanelTest, ClearLastSearchesActsAtOnceEvenOnCancel)
{
    controlPanel([](TfrmOptions& dialog) {
        childNamed<QPushButton>(&dialog, QStringLiteral("cmdClearSearchHistory"))->click();
        childNamed<QPushButton>(&dialog, QStringLiteral("cmdCancel"))->click();
    });
    EXPECT_FALSE(QFile::exists(data(QStringLiteral("keywords.dat"))));
    EXPECT_FALSE(QFile::exists(data(QStringLiteral("artists.dat"))));
    EXPECT_EQ(childNamed<QComboBox>(&window->searchView(), QStringLiteral("cmbKeywords"))->count(), 0);
}

TEST_F(ControlPanelTest, OkWithoutHistoryDeletesTheFilesAndSavesEverything)
{
    startEngine();
    controlPanel([](TfrmOptions& dialog) {
        EXPECT_TRUE(childNamed<QCheckBox>(&dialog, QStringLiteral("chkUseSearchHistory"))->isChecked());
        childNamed<QCheckBox>(&dialog, QStringLiteral("chkUseSearchHistory"))->setChecked(false);
        childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
    });
    EXPECT_FALSE(QFile::exists(data(QStringLiteral("keywords.dat"))));
    EXPECT_FALSE(stored().UseSearchHistory);
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Prefs#")).size(), 10) << "preferences pushed";

    engine.calls.clear();
    controlPanel(
        [](TfrmOptions& dialog) { childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click(); });
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Prefs#")),
              (QStringList{"Prefs#33=\"" + appFolder.path() + "/My Music\"",
                           "Prefs#62=\"" + appFolder.path() + "/Partials\"", "Prefs#45=30", "Prefs#49=1024",
                           "Prefs#106=0", "Prefs#107=4", "Prefs#108=true", "Prefs#113=true",
                           "Prefs#102=\"" + appFolder.path() + "/My Music\"", "Prefs#103=true"}));
}

TEST_F(ControlPanelTest, SharingControlsSitBelowTheOthersAndReachTheEngine)
{
    startEngine();
    struct Case {
        bool share;
        const char* kbps;
        const char* uploads;
        int32_t wantKbps, wantUploads;
    };
    // Typed numbers are taken within the ranges (keys past the top are refused) and on the
    // limit's steps of 8 KB/s.
    const Case cases[] = {{false, "200", "7", 200, 7},
                          {true, "0", "1", 0, 1},
                          {true, "99999", "50", 10000, 5},
                          {true, "203", "0", 200, 1}};
    bool first = true;
    for (const Case& c : cases) {
        engine.calls.clear();
        controlPanel([&](TfrmOptions& dialog) {
            if (first) {
                dialog.layout()->activate();
                EXPECT_TRUE(
                    childNamed<QCheckBox>(&dialog, QStringLiteral("chkShareMusicFolder"))->isChecked())
                    << "shared unless turned off";
                EXPECT_EQ(childNamed<StepSpinBox>(&dialog, QStringLiteral("updUploadsKb"))->value(), 0);
                EXPECT_EQ(childNamed<StepSpinBox>(&dialog, QStringLiteral("updMaxUploads"))->value(), 4);
                EXPECT_EQ(childNamed<QCheckBox>(&dialog, QStringLiteral("chkShareMusicFolder"))->text(),
                          QStringLiteral("Share the files of my music folder"));
                for (QWidget* above :
                     {static_cast<QWidget*>(childNamed<QGroupBox>(&dialog, QStringLiteral("gbxHeader03"))),
                      static_cast<QWidget*>(
                          childNamed<QCheckBox>(&dialog, QStringLiteral("chkDesktopNotifications")))})
                    EXPECT_LT(above->geometry().bottom(),
                              childNamed<QGroupBox>(&dialog, QStringLiteral("gbxSharing"))->geometry().top());
                EXPECT_LT(childNamed<QGroupBox>(&dialog, QStringLiteral("gbxSharing"))->geometry().bottom(),
                          childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->geometry().top());
            }
            childNamed<QCheckBox>(&dialog, QStringLiteral("chkShareMusicFolder"))->setChecked(c.share);
            for (auto [box, text] :
                 {std::pair{childNamed<StepSpinBox>(&dialog, QStringLiteral("updUploadsKb")), c.kbps},
                  std::pair{childNamed<StepSpinBox>(&dialog, QStringLiteral("updMaxUploads")), c.uploads}}) {
                QLineEdit* edit = box->findChild<QLineEdit*>();
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromLatin1(text));
            }
            childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
        });
        first = false;
        EXPECT_EQ(stored().ShareMusicFolder, c.share);
        EXPECT_EQ(stored().MaxKbpsUploads, c.wantKbps) << c.kbps;
        EXPECT_EQ(stored().MaxUploads, c.wantUploads) << c.uploads;
        const QString folder = c.share ? appFolder.path() + QStringLiteral("/My Music") : QString();
        EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Prefs#10")),
                  (QStringList{QStringLiteral("Prefs#106=%1").arg(c.wantKbps),
                               QStringLiteral("Prefs#107=%1").arg(c.wantUploads),
                               c.share ? QStringLiteral("Prefs#108=true") : QStringLiteral("Prefs#108=false"),
                               "Prefs#102=\"" + folder + "\"", "Prefs#103=true"}));
    }
}

TEST_F(ControlPanelTest, ArrowsRangesStepsAndStoredValuesOutsideThem)
{
    options->MaxDownloads = 100;
    options->MaxKbpsDownloads = 1000;
    controlPanel([](TfrmOptions& dialog) {
        EXPECT_EQ(childNamed<StepSpinBox>(&dialog, QStringLiteral("updMaxDownloads"))->minimum(), 1);
        EXPECT_EQ(childNamed<StepSpinBox>(&dialog, QStringLiteral("updMaxDownloads"))->maximum(), 30);
        EXPECT_EQ(childNamed<StepSpinBox>(&dialog, QStringLiteral("updMaxDownloads"))->value(), 30)
            << "100 shows as the top of the range";
        EXPECT_EQ(childNamed<StepSpinBox>(&dialog, QStringLiteral("updDownloadsKb"))->singleStep(), 32);
        EXPECT_EQ(childNamed<StepSpinBox>(&dialog, QStringLiteral("updDownloadsKb"))->minimum(), 32);
        EXPECT_EQ(childNamed<StepSpinBox>(&dialog, QStringLiteral("updDownloadsKb"))->maximum(), 10240);
        EXPECT_EQ(childNamed<StepSpinBox>(&dialog, QStringLiteral("updDownloadsKb"))->value(), 992)
            << "1000 shows as the nearest step";
        childNamed<StepSpinBox>(&dialog, QStringLiteral("updDownloadsKb"))->stepUp();
        childNamed<StepSpinBox>(&dialog, QStringLiteral("updMaxDownloads"))->stepDown();
        childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
    });
    EXPECT_EQ(options->MaxKbpsDownloads, 1024);
    EXPECT_EQ(options->MaxDownloads, 29);
    EXPECT_EQ(stored().MaxKbpsDownloads, 1024);
}

// Typed numbers are taken within the ranges; a bandwidth between two steps becomes the nearest
// step. The text is taken when OK is pressed, without leaving the box first.
TEST_F(ControlPanelTest, NumbersCanBeTyped)
{
    struct Case {
        const char* downloads;
        const char* bandwidth;
        int32_t maxDownloads;
        int32_t maxKbps;
    };
    const Case cases[] = {{"12", "10240", 12, 10240},
                          {"1", "1000", 1, 992},
                          {"30", "10,208", 30, 10208},
                          {"7", "50", 7, 64},
                          {"99", "99999", 9, 9984}};
    for (const Case& c : cases) {
        controlPanel([&c](TfrmOptions& dialog) {
            for (auto [box, text] :
                 {std::pair{childNamed<StepSpinBox>(&dialog, QStringLiteral("updMaxDownloads")), c.downloads},
                  std::pair{childNamed<StepSpinBox>(&dialog, QStringLiteral("updDownloadsKb")),
                            c.bandwidth}}) {
                QLineEdit* edit = box->findChild<QLineEdit*>();
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromLatin1(text));
            }
            childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
        });
        EXPECT_EQ(options->MaxDownloads, c.maxDownloads) << c.downloads;
        EXPECT_EQ(options->MaxKbpsDownloads, c.maxKbps) << c.bandwidth;
    }
}

TEST_F(ControlPanelTest, NewDownloadsFolderIsCreatedAfterAskingAndScanned)
{
    const QString folder = appFolder.file(QStringLiteral("New Music"));
    dialogs.textReplies << folder;
    dialogs.confirmReplies = {true};
    controlPanel([](TfrmOptions& dialog) {
        childNamed<QPushButton>(&dialog, QStringLiteral("cmdBrowseDirectory"))->click();
        childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
    });
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(options->DownloadsPath, folder);
    EXPECT_EQ(window->mediaView().MusicFolder(), folder);
}

// A folder nothing can be written to is refused, chosen or typed, with the system's reason; the
// dialog stays open and the folder stays as it was. (/proc takes no new files, even from root; a
// folder without write permission counts only where the test does not run as root.)
TEST_F(ControlPanelTest, AFolderThatCannotBeWrittenIsRefusedWithTheReason)
{
    QStringList unwritable{QStringLiteral("/proc")};
    const QString locked = appFolder.file(QStringLiteral("Locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    if (geteuid() != 0)
        unwritable << locked;
    const QString before = options->DownloadsPath;
    for (const QString& folder : unwritable)
        for (const bool typed : {false, true}) {
            dialogs.shown.clear();
            if (!typed)
                dialogs.textReplies << folder;
            bool accepted = true;
            controlPanel([&](TfrmOptions& dialog) {
                auto* path = childNamed<QLineEdit>(&dialog, QStringLiteral("txtDownloadsPath"));
                if (typed)
                    path->setText(folder);
                else
                    childNamed<QPushButton>(&dialog, QStringLiteral("cmdBrowseDirectory"))->click();
                EXPECT_EQ(path->text(), typed ? folder : before);
                childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
                accepted = dialog.result() == QDialog::Accepted;
            });
            const QString refusal = QStringLiteral("information|Information|Tavrin cannot write to the folder\n") +
                                    folder + QStringLiteral("\n(");
            ASSERT_FALSE(dialogs.shown.filter(QStringLiteral("information")).isEmpty()) << folder.toStdString();
            EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("information")).front().startsWith(refusal))
                << dialogs.shown.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(dialogs.shown.filter(QStringLiteral("information")).front().endsWith(
                QStringLiteral(").\nPlease choose a folder you may write to.")));
            EXPECT_EQ(accepted, !typed) << "a chosen folder is refused at once; the dialog's OK takes the rest";
            EXPECT_EQ(options->DownloadsPath, before);
        }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The subfolders option sits with the music folder, on at first; turned off, the library lists the
// folder's own files only, and it stays off.
TEST_F(ControlPanelTest, IncludeSubfoldersSitsWithTheFolderAndRescansOnOk)
{
    QDir().mkpath(options->DownloadsPath);
    QFile song(options->DownloadsPath + QStringLiteral("/Album/song.mp3"));
    ASSERT_TRUE(QDir().mkpath(options->DownloadsPath + QStringLiteral("/Album")) &&
                song.open(QIODevice::WriteOnly));
    song.close();
    window->mediaView().ToolCommand(commandNumber(MediaCommand::Refresh));
    ASSERT_EQ(window->mediaView().model().rowCount(), 1);
    bool shownOn = false;
    QString group;
    controlPanel([&](TfrmOptions& dialog) {
        auto* box = childNamed<QCheckBox>(&dialog, QStringLiteral("chkIncludeSubfolders"));
        shownOn = box->isChecked();
        group = box->parentWidget()->objectName();
        box->setChecked(false);
        childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
    });
    EXPECT_TRUE(shownOn);
    EXPECT_EQ(group, QStringLiteral("gbxHeader01"));
    EXPECT_FALSE(stored().IncludeSubfolders);
    EXPECT_EQ(window->mediaView().model().rowCount(), 0);
    controlPanel([&](TfrmOptions& dialog) {
        shownOn = childNamed<QCheckBox>(&dialog, QStringLiteral("chkIncludeSubfolders"))->isChecked();
    });
    EXPECT_FALSE(shownOn);
}

// The folder can be typed; OK takes it once it is a full path to a folder, made after asking
// when it is new. Otherwise the dialog says why and stays open.
TEST_F(ControlPanelTest, TypedDownloadsFolderIsCheckedOnOk)
{
    const QString existing = appFolder.file(QStringLiteral("Existing"));
    QDir().mkpath(existing);
    const QString aFile = appFolder.write(QStringLiteral("plain.txt"), "x");
    const QString fresh = appFolder.file(QStringLiteral("Fresh/Music"));
    const QString fullPath =
        QStringLiteral("information|Information|Please enter the downloads folder as a full "
                       "path, such as ") +
        QDir::homePath() + QStringLiteral("/Music.");
    const QString create = QStringLiteral("confirm|Confirm Action|The folder\n") + fresh +
                           QStringLiteral("\ndoes not exist. Do you want to create it?");
    struct Case {
        QString typed;
        bool create;    // the answer to "create it?"
        QString stored; // empty: the dialog stayed open
        QStringList boxes;
    };
    const Case cases[] = {
        {existing + QStringLiteral("/"), false, existing, {}},
        {QStringLiteral("relative/folder"), false, {}, {fullPath}},
        {QString(), false, {}, {fullPath}},
        {aFile,
         false,
         {},
         {QStringLiteral("information|Information|") + aFile + QStringLiteral("\nis a file, not a folder.")}},
        {fresh, false, {}, {create}},
        {fresh, true, fresh, {create}},
    };
    const QString before = appFolder.file(QStringLiteral("My Music"));
    for (const Case& c : cases) {
        options->DownloadsPath = before;
        dialogs.shown.clear();
        dialogs.confirmReplies = {c.create};
        controlPanel([&c](TfrmOptions& dialog) {
            EXPECT_FALSE(childNamed<QLineEdit>(&dialog, QStringLiteral("txtDownloadsPath"))->isReadOnly());
            childNamed<QLineEdit>(&dialog, QStringLiteral("txtDownloadsPath"))->selectAll();
            QTest::keyClick(childNamed<QLineEdit>(&dialog, QStringLiteral("txtDownloadsPath")),
                            Qt::Key_Delete);
            QTest::keyClicks(childNamed<QLineEdit>(&dialog, QStringLiteral("txtDownloadsPath")), c.typed);
            childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
            EXPECT_EQ(dialog.result() == QDialog::Accepted, !c.stored.isEmpty()) << c.typed.toStdString();
        });
        EXPECT_EQ(options->DownloadsPath, c.stored.isEmpty() ? before : c.stored) << c.typed.toStdString();
        EXPECT_EQ(dialogs.shown.mid(1), c.boxes) << c.typed.toStdString();
    }
    EXPECT_TRUE(QDir(fresh).exists());
    EXPECT_EQ(window->mediaView().MusicFolder(), fresh);
}

TEST_F(ControlPanelTest, WebDataIsStoredAndOnlyTheWebCacheSavesTheOptions)
{
    options->UpdateCaches = false;
    window->RequestWebData();
    EXPECT_FALSE(window->FetchingWebData(QStringLiteral("defaultcache")));
    options->UpdateCaches = true;
    window->RequestWebData();
    EXPECT_TRUE(window->FetchingWebData(QStringLiteral("defaultcache")));
    EXPECT_TRUE(window->FetchingWebData(QStringLiteral("defaultwebcache")));

    const QString ini = settingsFolder.file(QStringLiteral("TavrinTest/TavrinTest.ini"));
    window->WebDataArrived(QStringLiteral("defaultcache"), "10.0.0.1:6346\r\n");
    EXPECT_EQ(TFileUtils::LoadFileText(data(QStringLiteral("defaultcache.net"))), QByteArray("10.0.0.1:6346\r\n"));
    EXPECT_FALSE(QSettings(ini, QSettings::IniFormat).contains(QStringLiteral("Options/UpdateCaches")));
    window->WebDataArrived(QStringLiteral("defaultcache"), QByteArray());
    EXPECT_EQ(TFileUtils::LoadFileText(data(QStringLiteral("defaultcache.net"))), QByteArray("10.0.0.1:6346\r\n"))
        << "an empty list leaves the previous file";
    window->WebDataArrived(QStringLiteral("defaultwebcache"), "http://cache.example.org/\r\n");
    EXPECT_TRUE(QSettings(ini, QSettings::IniFormat).contains(QStringLiteral("Options/UpdateCaches")));
}

TEST_F(ControlPanelTest, ListArrivingAfterTheEngineStartIsMergedAtTheNextStart)
{
    startEngine();
    window->WebDataArrived(QStringLiteral("defaultcache"), "10.9.9.9:6346\r\n");
    EXPECT_FALSE(TFileUtils::LoadFileText(data(QStringLiteral("cache.net"))).contains("10.9.9.9"));
    window.reset();
    window = std::make_unique<TfrmMain>(appFolder.path(), *options, ProductKey, engine.factory(),
                                        std::make_unique<RecorderPlayer>());
    window->tmrInitGnucDNATimer();
    EXPECT_TRUE(TFileUtils::LoadFileText(data(QStringLiteral("cache.net"))).contains("10.9.9.9"));
}

} // namespace
