// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/localnames.h"
#include "library/mpvplayer.h"
#include "support/mp3builder.h"
#include "support/testfolder.h"

#include <QFile>
#include <QSignalSpy>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(MpvPlayer, PlaysAFileToItsEndSilently)
{
    TestFolder folder;
    // One second of MPEG 1 Layer III frames.
    const QString path = folder.write(QStringLiteral("one.mp3"), mp3::stream({}, 16000));
    MpvPlayer player(QStringLiteral("null"));
    ASSERT_TRUE(player.available());
    QSignalSpy ended(&player, &AudioPlayer::ended);
    player.open(path);
    player.play();
    EXPECT_TRUE(ended.wait(15000));

    // A stop is not an end.
    player.open(path);
    player.stop();
    EXPECT_FALSE(ended.wait(1500));
    EXPECT_EQ(ended.count(), 1);
}

// The player is given the file's bytes: a name that is not UTF-8 plays, where the same name read
// as text (with U+FFFD) names no file.
TEST(MpvPlayer, PlaysAFileWhoseNameIsNotUtf8)
{
    TestFolder folder;
    const QByteArray path = QFile::encodeName(folder.path()) + "/c-\xFF.mp3";
    const QByteArray frames = mp3::stream({}, 16000);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, frames.constData(), size_t(frames.size())), frames.size());
    ::close(fd);
    MpvPlayer player(QStringLiteral("null"));
    ASSERT_TRUE(player.available());
    QSignalSpy ended(&player, &AudioPlayer::ended);
    QSignalSpy failed(&player, &AudioPlayer::failed);
    player.open(DecodeFileName(path.constData()));
    player.play();
    EXPECT_TRUE(ended.wait(15000));
    EXPECT_EQ(failed.count(), 0);
    // QTemporaryDir would read the name as another and leave the file.
    ::unlink(path.constData());
}

TEST(MpvPlayer, TellsStoppedFromPaused)
{
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("long.mp3"), mp3::stream({}, 160000));
    MpvPlayer player(QStringLiteral("null"));
    ASSERT_TRUE(player.available());
    EXPECT_TRUE(player.isStopped()) << "nothing opened yet";
    QSignalSpy progress(&player, &AudioPlayer::progress);
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (int round = 0; round < 100 && !done(); ++round)
            progress.wait(100);
        return done();
    };
    player.open(path);
    EXPECT_TRUE(waitFor([&] { return !player.isStopped() && !player.isPaused(); }));
    player.pause();
    EXPECT_TRUE(waitFor([&] { return player.isPaused(); }));
    EXPECT_FALSE(player.isStopped()) << "paused is not stopped";
    player.stop();
    EXPECT_TRUE(waitFor([&] { return player.isStopped(); }));
}

TEST(MpvPlayer, AFileItCannotPlayFailsInsteadOfEnding)
{
    TestFolder folder;
    MpvPlayer player(QStringLiteral("null"));
    ASSERT_TRUE(player.available());
    QSignalSpy ended(&player, &AudioPlayer::ended);
    QSignalSpy failed(&player, &AudioPlayer::failed);
    for (const QString& path : {folder.write(QStringLiteral("notes.mp3"), "just some words\n"),
                                folder.file(QStringLiteral("missing.mp3"))}) {
        failed.clear();
        player.open(path);
        player.play();
        EXPECT_TRUE(failed.wait(15000)) << path.toStdString();
    }
    EXPECT_EQ(ended.count(), 0);
}

} // namespace
