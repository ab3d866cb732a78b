// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing among results on a local network: spam hidden and counted, bit rates and lengths from
// the hosts' own MP3 files, and browsing the host of a result.
#include "app/frmmain.h"
#include "common/formatting.h"
#include "engine/engineloader.h"
#include "library/mpvplayer.h"
#include "search/frasearch.h"
#include "settings/options.h"
#include "support/childnamed.h"
#include "support/engineonnetwork.h"
#include "support/localnetwork.h"
#include "support/recordingdialogs.h"
#include "support/selectrows.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QComboBox>
#include <QFile>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

const QString kSong = QStringLiteral("Road Band - Long Road.mp3");

struct Choosing : ::testing::Test {
    LocalNetwork network{QStringLiteral(TAVRIN_PEER_PROGRAM)};
    const QByteArray song =
        LocalNetwork::musicFile(QStringLiteral("Road Band"), QStringLiteral("Long Road"), 0);
    TestFolder settings;
    TestFolder app;
    RecordingDialogs dialogs;
    std::unique_ptr<TOptions> options;
    std::unique_ptr<TfrmMain> window;
    TfraSearch* search = nullptr;

    // Two honest hosts share the song and another; a spammer answers with the query's own name,
    // and shares three songs of one length (an album's shape, which is no sign of spam).
    void SetUp() override
    {
        const QMap<QString, QByteArray> honest{
            {kSong, song},
            {QStringLiteral("Other Band - Far Song.mp3"),
             LocalNetwork::musicFile(QStringLiteral("Other Band"), QStringLiteral("Far Song"), 1)}};
        QMap<QString, QByteArray> spam{
            {QStringLiteral("road band - long road.mp3"),
             LocalNetwork::musicFile(QStringLiteral("x"), QStringLiteral("y"), 2)}};
        for (const char* mix : {"Mix A", "Mix B", "Mix C"})
            spam.insert(QStringLiteral("Road Band - Long Road %1.mp3").arg(QLatin1String(mix)),
                        LocalNetwork::musicFile(QStringLiteral("Road Band"), QLatin1String(mix), 3));
        const int a = network.addUltrapeer(honest);
        const int b = network.addUltrapeer(honest, {a});
        const int spammer = network.addUltrapeer(spam, {a});
        ASSERT_GE(b, 0);
        ASSERT_GE(spammer, 0);

        options = OptionsOnLocalNetwork(settings, app, network.address(a), QStringLiteral("Software\\TavrinChoosing"));
        window = std::make_unique<TfrmMain>(app.path(), *options, QStringLiteral("Software\\TavrinChoosing"),
                                            LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY)),
                                            std::make_unique<MpvPlayer>(QStringLiteral("null")));
        window->show();
        ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(*window));
        search = &window->searchView();
        // Let the network settle before the first query.
        waitUntil([] { return false; }, 300);
    }

    void find(const QString& text)
    {
        childNamed<QComboBox>(search, QStringLiteral("cmbKeywords"))->setEditText(text);
        search->StartSearch();
    }

    int rowOf(const QString& name) const
    {
        for (int row = 0; row < search->results().rowCount(); ++row)
            if (search->results().at(row).fileName == name)
                return row;
        return -1;
    }
};

TEST_F(Choosing, SpamIsHiddenAndCountedAndBitRatesShown)
{
    find(QStringLiteral("Road Band - Long Road"));
    // The honest song from two hosts and the three songs of one length are listed; the echo is
    // hidden.
    waitUntil([&] {
        return search->HiddenCount() == 1 && search->results().rowCount() == 4 && rowOf(kSong) >= 0 &&
               search->results().at(rowOf(kSong)).hosts == 2;
    });
    ASSERT_EQ(search->results().rowCount(), 4);
    EXPECT_EQ(search->HiddenCount(), 1);
    ASSERT_GE(rowOf(kSong), 0);
    const ResultRow row = search->results().at(rowOf(kSong));
    EXPECT_EQ(row.hosts, 2);
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Search Results: 4 (1 hidden)"));
    EXPECT_GE(rowOf(QStringLiteral("Road Band - Long Road Mix B.mp3")), 0);

    // 200,000 bytes of 128 kbit/s frames: twelve and a half seconds.
    const ResultsModel& model = search->results();
    EXPECT_EQ(model.data(model.index(rowOf(kSong), ResultsModel::BitRateColumn), Qt::DisplayRole).toString(),
              QStringLiteral("128 kbps"));
    EXPECT_EQ(model.data(model.index(rowOf(kSong), ResultsModel::LengthColumn), Qt::DisplayRole).toString(),
              FormatDuration(12));
    EXPECT_EQ(model.headerData(ResultsModel::BitRateColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Bit Rate"));
    EXPECT_EQ(model.headerData(ResultsModel::LengthColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Length"));

    // Marked by hand, the song goes too, and stays hidden in the next search.
    SelectRows(childNamed<QTableView>(search, QStringLiteral("lvwResults")), {rowOf(kSong)});
    search->MarkAsSpam();
    EXPECT_EQ(search->results().rowCount(), 3);
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Search Results: 3 (2 hidden)"));
    QFile saved(app.file(QStringLiteral("Data/spam.dat")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains(row.sha1Urn.toLatin1()));

    // Not an echo of this query, the spammer's first name is listed now.
    find(QStringLiteral("Road Band"));
    waitUntil([&] { return search->HiddenCount() == 1 && search->results().rowCount() == 4; });
    EXPECT_EQ(search->HiddenCount(), 1);
    EXPECT_EQ(rowOf(kSong), -1) << "a marked file stays hidden";
    EXPECT_GE(rowOf(QStringLiteral("road band - long road.mp3")), 0);
}

TEST_F(Choosing, BrowseHostListsTheFilesOfAResultsHost)
{
    find(QStringLiteral("Road Band - Long Road"));
    waitUntil([&] { return rowOf(kSong) >= 0 && search->results().at(rowOf(kSong)).hosts == 2; });
    ASSERT_GE(rowOf(kSong), 0);
    SelectRows(childNamed<QTableView>(search, QStringLiteral("lvwResults")), {rowOf(kSong)});
    search->BrowseHost();
    waitUntil([&] { return search->results().rowCount() == 2; });
    QStringList names;
    for (int row = 0; row < search->results().rowCount(); ++row)
        names << search->results().at(row).fileName;
    names.sort();
    EXPECT_EQ(names, (QStringList{"Other Band - Far Song.mp3", kSong}));
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Files: 2"));
}

} // namespace
