// SPDX-License-Identifier: GPL-3.0-or-later
// Magnet links handed over through the real second-start socket: many at once are asked about
// once, a few are taken as they are, and an ending program lets go of what is waiting.

#include "app/instancechannel.h"
#include "app/magnetintake.h"
#include "common/sha1urn.h"
#include "support/recordingdialogs.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString linkNumber(int n)
{
    const QString urn =
        Sha1Urn::FromDigest(QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Sha1));
    return MagnetLink{urn, QStringLiteral("song %1.mp3").arg(n), -1}.text();
}

struct MagnetIntakeTest : ::testing::Test {
    TestFolder folder;
    RecordingDialogs dialogs;
    InstanceChannel channel{folder.file(QStringLiteral("tavrin.socket"))};
    QStringList started;
    int mostInOneTurn = 0;
    int inThisTurn = 0;
    std::function<void()> afterStart = [] {};
    MagnetIntake intake{dialogs, nullptr, [this](const MagnetLink& link) {
                            started << link.name;
                            mostInOneTurn = std::max(mostInOneTurn, ++inThisTurn);
                            QMetaObject::invokeMethod(
                                &channel, [this] { inThisTurn = 0; }, Qt::QueuedConnection);
                            afterStart();
                        }};

    void SetUp() override
    {
        ASSERT_TRUE(channel.Listen());
        QObject::connect(&channel, &InstanceChannel::ShowRequested, &intake, &MagnetIntake::Take);
    }

    // Second starts from another thread, one connection each, as fast as they go through. Each
    // start carries up to perStart links, as a script handing over a list does.
    void handOver(int first, int count, int perStart = 1)
    {
        const QString path = folder.file(QStringLiteral("tavrin.socket"));
        int delivered = 0;
        std::unique_ptr<QThread> starts(QThread::create([&] {
            for (int n = first; n < first + count; n += perStart) {
                QStringList arguments{QStringLiteral("--minimized")};
                for (int k = n; k < std::min(n + perStart, first + count); ++k)
                    arguments << linkNumber(k);
                if (InstanceChannel::AskToShow(path, arguments))
                    delivered += int(arguments.size()) - 1;
            }
        }));
        starts->start();
        waitUntil([&] { return starts->isFinished(); }, 60000);
        ASSERT_TRUE(starts->wait(1000));
        EXPECT_EQ(delivered, count);
    }
};

TEST_F(MagnetIntakeTest, AFloodOfLinksIsOneQuestionWithItsCount)
{
    // The links must all come within one batch's longest time. One connection a link took over
    // 2 s under the sanitizers on a loaded machine, so the flood comes ten links a connection.
    constexpr int kLinks = 1500;
    for (const bool yes : {false, true}) {
        dialogs.shown.clear();
        dialogs.confirmReplies = {yes};
        started.clear();
        ASSERT_NO_FATAL_FAILURE(handOver(0, kLinks, 10));
        waitUntil([&] { return !dialogs.shown.isEmpty() && started.size() == (yes ? kLinks : 0); }, 20000);
        QThread::msleep(MagnetIntake::LongestMs);
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.shown.size(), 1) << "one question for the batch";
        EXPECT_TRUE(dialogs.shown.front().contains(QString::number(kLinks)))
            << qPrintable(dialogs.shown.front());
        EXPECT_EQ(started.size(), yes ? kLinks : 0);
    }
    EXPECT_LE(mostInOneTurn, MagnetIntake::StartsPerTurn) << "the event loop turns between starts";
}

TEST_F(MagnetIntakeTest, AHandfulOfLinksIsTakenWithoutAQuestion)
{
    ASSERT_NO_FATAL_FAILURE(handOver(0, MagnetIntake::AskAbove));
    waitUntil([&] { return started.size() == MagnetIntake::AskAbove; }, 5000);
    EXPECT_EQ(started.size(), MagnetIntake::AskAbove);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(MagnetIntakeTest, AnEndingProgramLetsGoOfWhatWaits)
{
    dialogs.confirmReplies = {true};
    // The end is asked for, as SIGTERM asks, while the batch is being started.
    constexpr int kEndAfter = 25;
    afterStart = [this] {
        if (started.size() == kEndAfter)
            QMetaObject::invokeMethod(&intake, &MagnetIntake::Stop, Qt::QueuedConnection);
    };
    ASSERT_NO_FATAL_FAILURE(handOver(0, 300, 10));
    waitUntil([&] { return started.size() >= kEndAfter; }, 5000);
    ASSERT_NO_FATAL_FAILURE(handOver(300, 10));
    QThread::msleep(MagnetIntake::LongestMs);
    waitUntil([] { return false; }, 200);
    EXPECT_GE(started.size(), kEndAfter);
    EXPECT_LT(started.size(), kEndAfter + MagnetIntake::StartsPerTurn) << "nothing started after the end";
}

} // namespace
