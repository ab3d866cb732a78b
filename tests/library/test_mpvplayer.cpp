// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/localnames.h"
#include "library/mpvplayer.h"
#include "support/mp3builder.h"
#include "support/testfolder.h"

#include <QFile>
#include <QFileInfo>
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
    player.open(path, 0);
    player.play();
    EXPECT_TRUE(ended.wait(15000));

    // A stop is not an end.
    player.open(path, 0);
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
    player.open(DecodeFileName(path.constData()), 0);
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
    player.open(path, 0);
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
        player.open(path, 0);
        player.play();
        EXPECT_TRUE(failed.wait(15000)) << path.toStdString();
    }
    EXPECT_EQ(ended.count(), 0);
}

// The bytes of sound mpv wrote for these files played one after the other, the second prepared
// while the first played: mpv's "pcm" output writes its samples to a file, without a header,
// as fast as they are decoded. A gap between the files would be silence written between them,
// and a player that let its output go between two files starts the output file anew.
qint64 soundBytes(TestFolder& folder, const QStringList& files, double secondGain = 0)
{
    static int run = 0;
    const QString output = folder.file(QStringLiteral("sound-%1.pcm").arg(++run));
    {
        MpvPlayer player(QStringLiteral("pcm"));
        if (!player.available())
            return -1;
        player.setDriverOption("ao-pcm-file", QFile::encodeName(output));
        player.setDriverOption("ao-pcm-waveheader", "no");
        QSignalSpy ended(&player, &AudioPlayer::ended);
        QSignalSpy advanced(&player, &AudioPlayer::advanced);
        QSignalSpy failed(&player, &AudioPlayer::failed);
        player.open(files.first(), 0);
        if (files.size() > 1)
            player.prepareNext(files.at(1), secondGain);
        EXPECT_TRUE(ended.wait(15000));
        EXPECT_EQ(advanced.count(), files.size() - 1);
        EXPECT_EQ(failed.count(), 0);
    }
    return QFileInfo(output).size();
}

TEST(MpvPlayer, APreparedFileFollowsWithoutAGap)
{
    TestFolder folder;
    const QString first = folder.write(QStringLiteral("first.mp3"), mp3::stream({}, 16000));
    const QString second = folder.write(QStringLiteral("second.mp3"), mp3::stream({}, 8000));
    const qint64 alone = soundBytes(folder, {first});
    ASSERT_GT(alone, 0);
    const qint64 secondAlone = soundBytes(folder, {second});
    // At its own gain, so the per-file option mpv is given must be one it takes.
    EXPECT_EQ(soundBytes(folder, {first, second}, -6.2), alone + secondAlone);
}

TEST(MpvPlayer, APreparedFileCanBeReplacedOrWithdrawn)
{
    TestFolder folder;
    const QString first = folder.write(QStringLiteral("first.mp3"), mp3::stream({}, 8000));
    const QString second = folder.write(QStringLiteral("second.mp3"), mp3::stream({}, 8000));
    MpvPlayer player(QStringLiteral("null"));
    ASSERT_TRUE(player.available());
    QSignalSpy ended(&player, &AudioPlayer::ended);
    QSignalSpy advanced(&player, &AudioPlayer::advanced);
    player.open(first, 0);
    player.prepareNext(second, 0);
    player.prepareNext(first, 0);
    EXPECT_TRUE(advanced.wait(15000));
    EXPECT_EQ(ended.count(), 0);
    player.prepareNext({}, 0);
    EXPECT_TRUE(ended.wait(15000)) << "nothing follows the second file";
    EXPECT_EQ(advanced.count(), 1);
}

} // namespace
