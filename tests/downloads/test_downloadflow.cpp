// SPDX-License-Identifier: GPL-3.0-or-later
// The download list driven against the real engine on a local network of tavrin-peer nodes:
// what the user sees while pausing, resuming, restarting and downloading many files at once.

#include "app/frmmain.h"
#include "automation/enginecontract.h"
#include "downloads/fradownloads.h"
#include "engine/engineloader.h"
#include "library/framedia.h"
#include "search/frasearch.h"
#include "settings/options.h"
#include "support/childnamed.h"
#include "support/engineonnetwork.h"
#include "support/localnetwork.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/selectrows.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// This one key goes both to OptionsOnLocalNetwork and to every TfrmMain the fixture opens.
const QString kProductKey = QStringLiteral("Software\\TavrinDownloadFlow");

// Options and window are held by unique_ptr, so a test can reset the window and open() another on
// the same options, network and folders.
struct DownloadFlowTest : ::testing::Test {
    LocalNetwork network{QStringLiteral(TAVRIN_PEER_PROGRAM)};
    // File name to bytes. Every node is given the same map, and a landed file is compared with its
    // entry byte for byte.
    QMap<QString, QByteArray> files;
    // Stays -1 until a node is added. A negative index from addUltrapeer fails the ASSERT_GE that
    // follows.
    int node = -1;
    TestFolder settings;
    TestFolder app;
    RecordingDialogs dialogs;
    std::unique_ptr<TOptions> options;
    std::unique_ptr<TfrmMain> window;
    // Not owned. It points into the RecorderPlayer the current window owns, and open() sets it
    // again for each window.
    RecorderPlayer* player = nullptr;

    // Shares count songs on two connected nodes.
    void share(int count)
    {
        // The songs must exist before the nodes, since each node is given the map at creation.
        makeSongs(count);
        // Downloads from several hosts at once: on 127.0.0.1 they all share one address.
        const QStringList manyHosts{QStringLiteral("--slots-per-address"), QStringLiteral("4")};
        // The first node links to none and the second to the first. Options point at the second,
        // whose address the window connects to.
        const int first = network.addUltrapeer(files, {}, manyHosts);
        node = network.addUltrapeer(files, {first}, manyHosts);
        ASSERT_GE(node, 0);
        // Options exist only after share() or an equivalent. Tests therefore change options fields
        // after share() and before open(), which reads them.
        options = OptionsOnLocalNetwork(settings, app, network.address(node), kProductKey);
    }

    void makeSongs(int count)
    {
        // Numbers are padded to two digits, so i = 0 gives "Song 01" and i = 15 gives "Song 16".
        // This keeps the map's key order the numeric order, and files.firstKey() and files.first()
        // the first song.
        for (int i = 0; i < count; ++i)
            files.insert(QStringLiteral("Flow Band - Song %1.mp3").arg(i + 1, 2, 10, QLatin1Char('0')),
                         LocalNetwork::musicFile(QStringLiteral("Flow Band"),
                                                 QStringLiteral("Song %1").arg(i + 1), 10 + i));
    }

    // Opens the window on the real engine; the engine lists the downloads it kept.
    void open()
    {
        // The recorder is moved into the window below, so its address is kept first.
        auto recorder = std::make_unique<RecorderPlayer>();
        player = recorder.get();
        window = std::make_unique<TfrmMain>(app.path(), *options, kProductKey,
                                            LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY)),
                                            std::move(recorder));
        window->show();
        // A fatal failure inside a helper only returns from that helper. ASSERT_NO_FATAL_FAILURE
        // stops the caller too, which is why each step of the tests is wrapped in it.
        ASSERT_NO_FATAL_FAILURE(StartRealEngine(*window));
    }

    void connect() { ASSERT_NO_FATAL_FAILURE(ConnectToLocalNetwork(*window)); }

    // Searches for every shared song and downloads each result.
    void downloadAll()
    {
        // The keywords are lowercase while the names say "Flow Band". The search is expected to
        // match them regardless.
        TfraSearch* search = &window->searchView();
        childNamed<QComboBox>(search, QStringLiteral("cmbKeywords"))
            ->setEditText(QStringLiteral("flow band"));
        search->StartSearch();
        // waitUntil gives up after 15 s, and the ASSERT then reports the count. The songs are
        // shared on both nodes, yet one row per file is expected.
        waitUntil([&] { return search->results().rowCount() == files.size(); }, 15000);
        ASSERT_EQ(search->results().rowCount(), files.size());
        childNamed<QTableView>(search, QStringLiteral("lvwResults"))->selectAll();
        search->DownloadSelected();
        // DownloadSelected adds its rows at once, with no events run in between.
        ASSERT_EQ(list().rowCount(), files.size());
    }

    DownloadsModel& list() { return window->downloadsView().downloads(); }
    // Asks the engine itself rather than the list, so a paused row can be checked where the bytes
    // are actually counted.
    int32_t engineReceived(int32_t id)
    {
        return window->engine().Download->call(DownloadMember::Received, {id}).toInt();
    }

    // Runs events for a while; returns the least and the most Received the row showed.
    std::pair<int32_t, int32_t> watch(int row, int milliseconds, DownloadStatus* status = nullptr)
    {
        // Both bounds start at the current value, so a row that never changes returns an equal
        // pair.
        int32_t least = list().at(row).received, most = least;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            // At most 10 ms of events per pass, so the row is sampled often.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            least = std::min(least, list().at(row).received);
            most = std::max(most, list().at(row).received);
            // The caller's status follows the row's, ending at the status of the last sample
            // taken.
            if (status && list().at(row).status != *status)
                *status = list().at(row).status;
        }
        return {least, most};
    }
};

TEST_F(DownloadFlowTest, APausedDownloadStaysPausedMovesNoBytesAndResumesToTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(share(1));
    // A low limit, set before open() reads the options, keeps the transfer slow enough to be
    // paused midway.
    options->MaxKbpsDownloads = 16;
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(downloadAll());
    TfraDownloads* view = &window->downloadsView();
    bool idleReceiving = false;
    waitUntil(
        [&] {
            // Records any sample where the row says Receiving while nothing has arrived yet.
            idleReceiving |= list().at(0).status == DownloadStatus::Receiving && list().at(0).received == 0;
            return list().at(0).received > 0;
        },
        15000);
    EXPECT_FALSE(idleReceiving) << "the row stays Pending until bytes arrive";
    ASSERT_EQ(list().at(0).status, DownloadStatus::Receiving);

    // With true, PauseDownloads acts on the selection only. The list tests show false acting on
    // every row.
    SelectRows(childNamed<QTableView>(view, QStringLiteral("lvwDownloads")), {0});
    view->PauseDownloads(true);
    const int32_t id = list().at(0).downloadId;
    DownloadStatus status = DownloadStatus::Paused;
    // Samples from this first window are discarded, so kept is read after the bytes in flight have
    // landed.
    watch(0, 700); // the bytes already in flight settle
    const int32_t kept = engineReceived(id);
    const auto [least, most] = watch(0, 2500, &status);
    EXPECT_EQ(status, DownloadStatus::Paused) << "the engine's events leave a paused row alone";
    EXPECT_EQ(list().at(0).status, DownloadStatus::Paused);
    EXPECT_EQ(engineReceived(id), kept) << "no bytes move while paused";
    EXPECT_GT(kept, 0) << "the bytes that reached the disk are kept";
    // Equal bounds mean the row's Received did not change once in 2.5 s.
    EXPECT_EQ(most, least);

    // Set on the engine's preferences directly, since the window already read the options at
    // open().
    window->engine().Prefs->put(PrefsMember::MaxKbpsDownloads, 0.0f); // no limit: the rest comes at once
    view->ResumeDownloads(true);
    // Resume marks the row Pending at once, before any engine event arrives.
    EXPECT_EQ(list().at(0).status, DownloadStatus::Pending);
    waitUntil([&] { return list().at(0).status == DownloadStatus::Complete; }, 20000);
    ASSERT_EQ(list().at(0).status, DownloadStatus::Complete);
    // The landed file is looked for under "My Music" in the app folder, by the name the row shows.
    QFile landed(app.file(QStringLiteral("My Music/") + list().at(0).fileName));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), files.first()) << "verified whole";
}

// A download waiting in a source's queue keeps the status "Queued"; its tooltip tells its
// place, the host and when it is asked again, as the source said.
TEST_F(DownloadFlowTest, AQueuedRowTellsItsPlaceTheHostAndTheNextTry)
{
    // One node with one upload slot per address, loopback addresses held to it: of two
    // downloads from it, one is served (slowly, so the slot stays taken) and one waits.
    makeSongs(2);
    node = network.addUltrapeer(files, {}, {QStringLiteral("--limit-loopback")});
    ASSERT_GE(node, 0);
    options = OptionsOnLocalNetwork(settings, app, network.address(node), kProductKey);
    // A slower limit than the pause test's, so the served download keeps the single slot taken.
    options->MaxKbpsDownloads = 8;
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(downloadAll());
    // The tooltip of column 0, as the model gives it for ToolTipRole.
    const auto tooltip = [&](int row) {
        return list().data(list().index(row, 0), Qt::ToolTipRole).toString();
    };
    int queued = -1;
    waitUntil(
        [&] {
            // Picks a row that is Queued and whose tooltip already gives its place, since the
            // status may arrive before the details.
            for (int row = 0; row < list().rowCount(); ++row)
                if (list().at(row).status == DownloadStatus::Queued &&
                    tooltip(row).startsWith(QStringLiteral("Place ")))
                    queued = row;
            return queued >= 0;
        },
        20000);
    ASSERT_GE(queued, 0) << "a row waits in the node's queue and says so";
    // The address is escaped because its dots would otherwise match any character.
    const QRegularExpression told(
        QStringLiteral("^Place 1 in the queue of %1, asked again at (\\d\\d:\\d\\d:\\d\\d)$")
            .arg(QRegularExpression::escape(network.address(node))));
    const QRegularExpressionMatch match = told.match(tooltip(queued));
    ASSERT_TRUE(match.hasMatch()) << tooltip(queued).toStdString();
    const QTime at = QTime::fromString(match.captured(1), QStringLiteral("HH:mm:ss"));
    // Adding a day before the modulo handles midnight. At 23:59:00 with a next try at 00:04:00,
    // secsTo gives -86100, and (-86100 + 86400) % 86400 = 300 seconds.
    const int inSeconds = (QTime::currentTime().secsTo(at) + 86400) % 86400;
    EXPECT_LE(inSeconds, 10 * 60) << "the next try is the one the node asked for, minutes away at most";
    // There are only two rows, so 1 - queued picks the other: 0 gives 1 and 1 gives 0.
    const int other = 1 - queued;
    EXPECT_EQ(tooltip(other), DownloadsModel::StatusTip(list().at(other).status))
        << "the row being served says what its state means, nothing of a queue";
}

TEST_F(DownloadFlowTest, SixteenDownloadsAtOnceAllCompleteIntoTheMusicView)
{
    // Sixteen songs, with four slots per address on each node, so many transfers run at the same
    // time.
    ASSERT_NO_FATAL_FAILURE(share(16));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(downloadAll());
    const auto allComplete = [&] {
        for (int row = 0; row < list().rowCount(); ++row)
            if (list().at(row).status != DownloadStatus::Complete)
                return false;
        return true;
    };
    waitUntil(allComplete, 60000);
    for (int row = 0; row < list().rowCount(); ++row)
        EXPECT_EQ(list().at(row).status, DownloadStatus::Complete) << list().at(row).fileName.toStdString();
    // Collects the file names the music view lists, to check every shared file reached the
    // library.
    QStringList inLibrary;
    for (int row = 0; row < window->mediaView().model().rowCount(); ++row)
        inLibrary << window->mediaView().model().at(row).fileName;
    for (const QString& name : files.keys())
        EXPECT_TRUE(inLibrary.contains(name)) << name.toStdString();
}

TEST_F(DownloadFlowTest, ReceivedNeverGoesBackAcrossAPauseAndARestart)
{
    ASSERT_NO_FATAL_FAILURE(share(1));
    options->MaxKbpsDownloads = 16;
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(downloadAll());
    // Bytes of a chunk still in flight are at stake.
    waitUntil([&] { return list().at(0).received > 20000; }, 15000);
    const int32_t id = list().at(0).downloadId;
    SelectRows(childNamed<QTableView>(&window->downloadsView(), QStringLiteral("lvwDownloads")), {0});
    window->downloadsView().PauseDownloads(true);
    // What the row showed right after the pause, the floor the engine must not drop below.
    const int32_t shown = list().at(0).received;
    ASSERT_GT(shown, 0);
    watch(0, 700);
    const int32_t paused = engineReceived(id);
    EXPECT_GE(paused, shown) << "pausing keeps the bytes of chunks in flight";

    // Destroys the window and its engine. open() then builds both again from the same options and
    // folders.
    window.reset();
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(list().at(0).downloadId, id);
    // The reopened list takes its rows from the engine, keeping the download's id and at least the
    // bytes it had paused with.
    EXPECT_GE(list().at(0).received, paused) << "a restart keeps what reached the disk";
    DownloadStatus status = list().at(0).status;
    watch(0, 1500, &status);
    EXPECT_EQ(status, DownloadStatus::Paused) << "paused by the user, it stays paused";
    EXPECT_EQ(engineReceived(id), paused);

    // The new window has already read the options, so the lifted limit is pushed to its engine
    // explicitly. The new engine then has to connect again.
    options->MaxKbpsDownloads = 0;
    window->PushPreferences();
    ASSERT_NO_FATAL_FAILURE(connect());
    bool fellBack = false;
    // Resumes every row, the user-paused one included.
    window->downloadsView().ResumeDownloads(false);
    waitUntil([&] {
        // Records any sample below what the engine held at the pause.
        fellBack |= list().at(0).received < paused;
        return list().at(0).status == DownloadStatus::Complete;
    }, 20000);
    EXPECT_EQ(list().at(0).status, DownloadStatus::Complete);
    EXPECT_FALSE(fellBack);
}

// A music folder that cannot be made (a file stands where its parent should be): the
// download fails and says why, nothing lands anywhere, the partial stays; once the cause is
// gone, Resume finishes it.
// A song of the same name already in the music folder stays; the download lands beside it as a
// numbered copy, and its complete row names that copy and previews it.
TEST_F(DownloadFlowTest, ASecondCopyIsListedAndPreviewedUnderTheNameItLandedAs)
{
    ASSERT_NO_FATAL_FAILURE(share(1));
    const QString name = files.firstKey();
    // The music folder is made first so the older song can be placed in it.
    ASSERT_TRUE(QDir().mkpath(options->DownloadsPath));
    {
        QFile older(options->DownloadsPath + QLatin1Char('/') + name);
        // Written in its own scope, so the file is closed before the window opens.
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("the song the user had");
    }
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(downloadAll());
    waitUntil([&] { return list().at(0).status == DownloadStatus::Complete; }, 20000);
    ASSERT_EQ(list().at(0).status, DownloadStatus::Complete);

    // completeBaseName drops ".mp3", giving "Flow Band - Song 01 (2).mp3".
    const QString copy = QFileInfo(name).completeBaseName() + QStringLiteral(" (2).mp3");
    EXPECT_EQ(list().at(0).fileName.toStdString(), copy.toStdString());
    QFile landed(options->DownloadsPath + QLatin1Char('/') + copy);
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), files.first());

    SelectRows(childNamed<QTableView>(&window->downloadsView(), QStringLiteral("lvwDownloads")), {0});
    window->downloadsView().PreviewSelected();
    // The player logs "open " followed by the path it was given, so the path must be the absolute
    // path of the numbered copy.
    EXPECT_TRUE(player->log.contains(QStringLiteral("open ") + QFileInfo(landed).absoluteFilePath()))
        << player->log.join(QLatin1Char('|')).toStdString();
}

TEST_F(DownloadFlowTest, AnUnwritableMusicFolderFailsTheDownloadUntilTheCauseIsGone)
{
    ASSERT_NO_FATAL_FAILURE(share(1));
    // A plain file named "blocked" means "blocked/My Music" can never be created as a folder.
    app.write(QStringLiteral("blocked"), "a file where a folder should be");
    options->DownloadsPath = app.file(QStringLiteral("blocked/My Music"));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(downloadAll());
    waitUntil([&] { return list().at(0).status == DownloadStatus::NotWritable; }, 20000);
    EXPECT_EQ(list().at(0).status, DownloadStatus::NotWritable);
    // The partial keeps its .mp3 name in the partials folder, and its full size shows every byte
    // arrived before the move failed.
    const QStringList partials = QDir(options->PartialsPath).entryList({QStringLiteral("*.mp3")}, QDir::Files);
    ASSERT_EQ(partials.size(), 1) << "the partial is kept";
    EXPECT_EQ(QFileInfo(options->PartialsPath + QLatin1Char('/') + partials.first()).size(), files.first().size());
    DownloadStatus status = list().at(0).status;
    watch(0, 1500, &status);
    EXPECT_EQ(status, DownloadStatus::NotWritable) << "it waits for the user";

    // With the blocking file gone, the folder can be made when the download is resumed.
    QFile::remove(app.file(QStringLiteral("blocked")));
    window->downloadsView().ResumeDownloads(false);
    waitUntil([&] { return list().at(0).status == DownloadStatus::Complete; }, 20000);
    ASSERT_EQ(list().at(0).status, DownloadStatus::Complete);
    QFile landed(options->DownloadsPath + QLatin1Char('/') + list().at(0).fileName);
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), files.first());
    // Once complete, the partial no longer remains in the partials folder.
    EXPECT_TRUE(QDir(options->PartialsPath).entryList({QStringLiteral("*.mp3")}, QDir::Files).isEmpty());
}

} // namespace
