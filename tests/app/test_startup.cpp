// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/applicationcontext.h"
#include "app/instancechannel.h"
#include "library/fakehost.h"
#include "library/framedia.h"
#include "platform/jpegimage.h"
#include "support/childnamed.h"
#include "support/mp3builder.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/selectrows.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Separate temporary folders for settings, program data and the single-instance lock keep each
// test apart. limits records each value handed to the connection limit setter, in call order.
struct StartupTest : ::testing::Test {
    TestFolder settingsFolder;
    TestFolder appFolder;
    TestFolder lockFolder;
    RecordingDialogs dialogs;
    QList<int> limits;

    void SetUp() override
    {
        // Sends user-scope INI settings into this test's empty folder, so defaults such as
        // DownloadsPath come out the same every run.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    }

    ApplicationContext::ConnectionLimitSetter recorder()
    {
        // Captures this, so the fixture must outlive any context holding the setter. The contexts
        // are locals in the test bodies, which end before the fixture does.
        return [this](int limit) { limits << limit; };
    }
};

TEST_F(StartupTest, RecreatesPictureAndLyricFoldersButNotData)
{
    ApplicationContext context(dialogs, recorder(), lockFolder.path());
    ASSERT_TRUE(context.StartApplication(appFolder.path()));
    EXPECT_TRUE(QDir(appFolder.file(QStringLiteral("Covers"))).exists());
    EXPECT_TRUE(QDir(appFolder.file(QStringLiteral("Lyrics"))).exists());
    // Covers and Lyrics are recreated on start, but Data is not.
    EXPECT_FALSE(QDir(appFolder.file(QStringLiteral("Data"))).exists());
    ASSERT_TRUE(context.Options);
    EXPECT_EQ(context.Options->DownloadsPath, appFolder.path() + QStringLiteral("/My Music"));
    context.EndApplication();
    EXPECT_FALSE(context.Options);
    // Start sets the limit to 150 and EndApplication sets it to 10, in that order.
    EXPECT_EQ(limits, (QList<int>{150, 10}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A second start asks the running program to show its window and ends without a message; the
// program's arguments travel with the request.
TEST_F(StartupTest, SecondStartBringsTheRunningWindowForward)
{
    // What a crashed run left beside its lock does not stop the next one from listening.
    lockFolder.write(QStringLiteral("Tavrin.socket"), "left over");
    ApplicationContext first(dialogs, recorder(), lockFolder.path());
    ASSERT_TRUE(first.StartApplication(appFolder.path()));
    ASSERT_TRUE(first.Instances());
    QSignalSpy asked(first.Instances(), &InstanceChannel::ShowRequested);

    const QStringList arguments{QStringLiteral("magnet:?xt=urn:sha1:ABC&dn=Some%20Song"),
                                QStringLiteral("two words\nand a line")};
    ApplicationContext second(dialogs, recorder(), lockFolder.path());
    // The second start returns false, opens no channel of its own, and, as checked below, shows no
    // dialog.
    EXPECT_FALSE(second.StartApplication(appFolder.path(), arguments));
    EXPECT_FALSE(second.Instances());
    second.EndApplication();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    ASSERT_TRUE(asked.wait(5000));
    // Both arguments arrive intact, the URL characters and the embedded newline included.
    EXPECT_EQ(asked.at(0).at(0).toStringList(), arguments);
    // Traced: the first start gives 150, the refused second start also gives 150, and only the
    // second's EndApplication gives 10. The first context is never ended here.
    EXPECT_EQ(limits, (QList<int>{150, 150, 10}));
}

TEST_F(StartupTest, SecondInstanceIsTurnedAwayWithTheMessageWhenTheFirstDoesNotAnswer)
{
    // A running instance that holds the lock but has no channel to ask.
    QLockFile running(lockFolder.file(QStringLiteral("Tavrin.lock")));
    // tryLock(0) takes the lock without waiting, so the context sees a held lock with no channel
    // behind it.
    ASSERT_TRUE(running.tryLock(0));

    ApplicationContext second(dialogs, recorder(), lockFolder.path());
    EXPECT_FALSE(second.StartApplication(appFolder.path()));
    second.EndApplication();
    // The dialog recorder writes each dialog as "kind|title|text".
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("information|Information|Tavrin is already running")});
    EXPECT_EQ(limits, (QList<int>{150, 10}));
}

TEST_F(StartupTest, LockOfAVanishedProcessDoesNotBlock)
{
    // A lock file naming a process that no longer exists.
    lockFolder.write(QStringLiteral("Tavrin.lock"),
                     "999999999\ntavrin\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // The lock names this machine's host with a process id that does not exist, so it is treated
    // as stale and the start proceeds without a message.
    ApplicationContext context(dialogs, recorder(), lockFolder.path());
    EXPECT_TRUE(context.StartApplication(appFolder.path()));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal only to
// another missing or empty one.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(StartupTest, TheDefaultCoverIsShippedAndShownForASongWithoutCover)
{
    // The build lays the picture beside the program, as it lays Data.
    const QString built = QStringLiteral(TAVRIN_BUILD_DIR "/Covers/defaultcover.jpg");
    const QImage shipped = LoadJpegFile(built);
    ASSERT_FALSE(shipped.isNull()) << built.toStdString();

    // A start without it writes the same picture.
    ApplicationContext context(dialogs, recorder(), lockFolder.path());
    ASSERT_TRUE(context.StartApplication(appFolder.path()));
    const QString written = appFolder.file(QStringLiteral("Covers/defaultcover.jpg"));
    // The picture written at start must be byte-for-byte the one the build ships.
    EXPECT_EQ(contentsOf(written), contentsOf(built));

    // The Music view shows it for a song without a cover, also after another song's cover.
    QDir(appFolder.path()).mkdir(QStringLiteral("Data"));
    TestFolder music;
    music.write(QStringLiteral("a.mp3"), mp3::id3v2(3, {{"TIT2", mp3::latin1Text("A")},
                                                        {"TPE1", mp3::latin1Text("Art")},
                                                        {"TALB", mp3::latin1Text("Alb")}}) +
                                             mp3::stream({}, 32000));
    // b.mp3 has no tag, so no cover name can be built for it and the default cover applies.
    music.write(QStringLiteral("b.mp3"), mp3::stream({}, 32000));
    // A 16×12 cover named after a.mp3's artist and album, so selecting row 0 shows this picture at
    // its own size.
    QImage(16, 12, QImage::Format_RGB32).save(appFolder.file(QStringLiteral("Covers/Art - Alb.jpg")), "JPG");
    FakeHost host(appFolder.path());
    TfraMedia view(host, std::make_unique<RecorderPlayer>());
    view.Initialize();
    view.SetMusicFolder(music.path());
    ASSERT_EQ(view.model().rowCount(), 2);
    auto* list = childNamed<QTableView>(&view, QStringLiteral("lvwMedia"));
    const auto* cover = childNamed<QLabel>(&view, QStringLiteral("imgCover"));
    SelectRows(list, {0});
    ASSERT_EQ(cover->pixmap().size(), QSize(16, 12));
    SelectRows(list, {1});
    // The default cover is expected scaled to the label's size. Both sides are compared as images
    // after a pixmap round trip.
    const QImage forTheBox = LoadJpegFile(built, cover->size());
    EXPECT_EQ(cover->pixmap().toImage(), QPixmap::fromImage(forTheBox).toImage());
    context.EndApplication();
}

TEST_F(StartupTest, AUsersOwnDefaultCoverIsKept)
{
    appFolder.write(QStringLiteral("Covers/defaultcover.jpg"), "mine");
    ApplicationContext context(dialogs, recorder(), lockFolder.path());
    ASSERT_TRUE(context.StartApplication(appFolder.path()));
    // A defaultcover.jpg already present, here four bytes of text, is left as it is.
    EXPECT_EQ(contentsOf(appFolder.file(QStringLiteral("Covers/defaultcover.jpg"))), QByteArray("mine"));
    context.EndApplication();
}

TEST_F(StartupTest, UnusableLockFolderLetsTheProgramStart)
{
    // The lock folder path does not exist. The start must still succeed, just without
    // single-instance checks.
    ApplicationContext context(dialogs, recorder(), lockFolder.file(QStringLiteral("missing/dir")));
    EXPECT_TRUE(context.StartApplication(appFolder.path()));
}

} // namespace
