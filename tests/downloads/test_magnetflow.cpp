// SPDX-License-Identifier: GPL-3.0-or-later
// Magnet links against the real engine on a local network of tavrin-peer nodes: a link given
// to the program starts a download whose sources are found by SHA-1.

#include "app/applicationcontext.h"
#include "app/frmmain.h"
#include "app/instancechannel.h"
#include "common/magnetlink.h"
#include "common/sha1urn.h"
#include "downloads/fradownloads.h"
#include "engine/engineloader.h"
#include "settings/options.h"
#include "support/childnamed.h"
#include "support/engineonnetwork.h"
#include "support/localnetwork.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/selectrows.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

const QString kProductKey = QStringLiteral("Software\\TavrinMagnetFlow");

struct MagnetFlowTest : ::testing::Test {
    LocalNetwork network{QStringLiteral(TAVRIN_PEER_PROGRAM)};
    TestFolder settings;
    TestFolder app;
    TestFolder lockFolder;
    RecordingDialogs dialogs;
    std::unique_ptr<TOptions> options;
    std::unique_ptr<TfrmMain> window;
    QByteArray song;
    MagnetLink magnet;
    int first = -1;
    int second = -1;

    // Two hosts share one song under different names; the program knows only the second one.
    void SetUp() override
    {
        // Four chunks and more, so that both hosts have their share of it.
        song = LocalNetwork::musicFile(QStringLiteral("Magnet Band"), QStringLiteral("Pull"), 3) +
               QByteArray(900000, '\x5a');
        first = network.addUltrapeer({{QStringLiteral("Magnet Band - Pull.mp3"), song}});
        second = network.addUltrapeer({{QStringLiteral("pull (copy).mp3"), song}}, {first});
        ASSERT_GE(second, 0);
        const QString urn = Sha1Urn::FromDigest(QCryptographicHash::hash(song, QCryptographicHash::Sha1));
        magnet = {urn, QStringLiteral("Magnet Band - Pull.mp3"), song.size()};
        options = OptionsOnLocalNetwork(settings, app, network.address(second), kProductKey);
        // Slow enough for the second host to be found before the first one sent everything.
        options->MaxKbpsDownloads = 120;
        window = std::make_unique<TfrmMain>(app.path(), *options, kProductKey,
                                            LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY)),
                                            std::make_unique<RecorderPlayer>());
        window->show();
    }

    // The engine starts as the window's timer starts it, then the network is connected.
    void startEngine()
    {
        ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(*window));
    }

    DownloadsModel& list() { return window->downloadsView().downloads(); }
    QString downloaded() const { return options->DownloadsPath + QStringLiteral("/") + magnet.name; }
};

TEST_F(MagnetFlowTest, ALinkGivenAtStartIsFetchedFromBothHostsFoundBySha1)
{
    const qint64 firstBefore = network.bytesWritten(first);
    const qint64 secondBefore = network.bytesWritten(second);
    // As main() hands over the program's arguments, before the engine has started.
    window->OpenMagnetLinks({QStringLiteral("--something"), magnet.text()});
    EXPECT_EQ(list().rowCount(), 0) << "nothing to list before the engine runs";
    ASSERT_NO_FATAL_FAILURE(startEngine());
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(list().at(0).fileName, magnet.name);
    EXPECT_EQ(list().at(0).size, song.size());

    waitUntil([&] { return list().at(0).status == DownloadStatus::Complete; }, 60000);
    ASSERT_EQ(list().at(0).status, DownloadStatus::Complete);
    QFile file(downloaded());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(downloaded());
    EXPECT_TRUE(file.readAll() == song);
    // Each host wrote at least a chunk's worth to its sockets.
    const qint64 firstSent = network.bytesWritten(first) - firstBefore;
    const qint64 secondSent = network.bytesWritten(second) - secondBefore;
    if (firstBefore < 0)
        GTEST_SKIP() << "no /proc/PID/io here: which host sent what cannot be told";
    EXPECT_GE(firstSent, 200000) << "the host the program did not know of served bytes";
    EXPECT_GE(secondSent, 200000) << "the host the program knew of served bytes";
}

TEST_F(MagnetFlowTest, ALinkHandedOverByASecondStartStartsItsDownloadOnce)
{
    ASSERT_NO_FATAL_FAILURE(startEngine());
    ApplicationContext running(
        dialogs, [](int) {}, lockFolder.path());
    ASSERT_TRUE(running.StartApplication(app.path()));
    ASSERT_TRUE(running.Instances());
    window->TakeLaterStarts(*running.Instances());

    for (int start = 0; start < 2; ++start) {
        ApplicationContext later(
            dialogs, [](int) {}, lockFolder.path());
        EXPECT_FALSE(later.StartApplication(app.path(), {magnet.text()}));
        later.EndApplication();
        waitUntil([&] { return list().rowCount() > 0; }, 5000);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(list().rowCount(), 1) << "the same file twice is one download";
    EXPECT_EQ(list().at(0).fileName, magnet.name);
    waitUntil([&] { return list().at(0).status == DownloadStatus::Complete; }, 60000);
    EXPECT_EQ(list().at(0).status, DownloadStatus::Complete);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    running.EndApplication();
}

TEST_F(MagnetFlowTest, CopyMagnetLinkOfADownloadGivesItsLink)
{
    ASSERT_NO_FATAL_FAILURE(startEngine());
    window->OpenMagnetLinks({MagnetLink{magnet.sha1Urn, magnet.name, -1}.text()});
    ASSERT_EQ(list().rowCount(), 1);
    TfraDownloads* view = &window->downloadsView();
    SelectRows(childNamed<QTableView>(view, QStringLiteral("lvwDownloads")), {0});
    view->CopyMagnetLinks();
    const auto copied = MagnetLink::parse(QGuiApplication::clipboard()->text());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->sha1Urn, magnet.sha1Urn);
    EXPECT_EQ(copied->name, magnet.name);
    // Its size, unknown in the link, was learned from the hosts once they answered.
    waitUntil([&] { return list().at(0).size == song.size(); }, 15000);
    EXPECT_EQ(list().at(0).size, song.size());
    waitUntil([&] { return list().at(0).status == DownloadStatus::Complete; }, 60000);
    EXPECT_EQ(list().at(0).status, DownloadStatus::Complete);
    EXPECT_TRUE(QFile(downloaded()).size() == song.size());
}

} // namespace
