// SPDX-License-Identifier: GPL-3.0-or-later
// A song held by a firewalled leaf of the ultrapeer beyond the one the window joined, against
// the real engine on a local network of tavrin-peer nodes: the query goes window -> first
// ultrapeer -> second -> leaf, the hit comes back the same way, and the download is pushed to
// the leaf along it.

#include "app/frmmain.h"
#include "search/frasearch.h"
#include "search/resultsmodel.h"
#include "support/childnamed.h"
#include "support/selectrows.h"
#include "support/waituntil.h"
#include "support/windowonlocalnetwork.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

const QString kProductKey = QStringLiteral("Software\\TavrinFarHostFlow");
const QString kName = QStringLiteral("Kestrel Lane - Far Shore.mp3");
// Far more than the network takes to settle and the song to come on a busy machine.
constexpr int kDeadlineMs = 120000;

struct FarHostFlowTest : WindowOnLocalNetwork {
    const QByteArray song =
        LocalNetwork::musicFile(QStringLiteral("Kestrel Lane"), QStringLiteral("Far Shore"), 5);

    void SetUp() override
    {
        const int first = network.addUltrapeer({});
        ASSERT_GE(first, 0);
        const int second = network.addUltrapeer({}, {first});
        ASSERT_GE(second, 0);
        ASSERT_GE(network.addFirewalledLeaf({{kName, song}}, second), 0);
        // The nodes have met once a leaf of the first ultrapeer finds the song.
        bool found = false;
        for (const QDeadlineTimer deadline(kDeadlineMs); !found && !deadline.hasExpired();)
            found = !network.search(first, QStringLiteral("kestrel lane")).isEmpty();
        ASSERT_TRUE(found) << "a leaf of the first ultrapeer never found the song";
        readyOptions(first, kProductKey);
        openWindow(kProductKey);
        ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(*window));
    }
};

TEST_F(FarHostFlowTest, TheWindowFindsAndFetchesASongTwoUltrapeersAway)
{
    ASSERT_EQ(window->engine().ReadConnectedNodes(), 1) << "the window joined the first ultrapeer alone";
    TfraSearch* view = &window->searchView();
    childNamed<QComboBox>(view, QStringLiteral("cmbKeywords"))->setEditText(QStringLiteral("kestrel lane"));
    view->StartSearch();
    ResultsModel& results = view->results();
    waitUntil([&] { return results.rowCount() == 1; }, kDeadlineMs);
    ASSERT_EQ(results.rowCount(), 1);
    EXPECT_EQ(results.at(0).fileName, kName);

    SelectRows(childNamed<QTableView>(view, QStringLiteral("lvwResults")), {0});
    view->DownloadSelected();
    const QString landed = app.file(QStringLiteral("My Music/") + kName);
    const auto whole = [&] {
        QFile file(landed);
        return file.open(QIODevice::ReadOnly) && file.readAll() == song;
    };
    waitUntil(whole, kDeadlineMs);
    EXPECT_TRUE(whole()) << "the song, verified whole, pushed from two ultrapeers away";
}

} // namespace
