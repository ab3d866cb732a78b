// SPDX-License-Identifier: GPL-3.0-or-later
// Find Missing Tracks through the real window and the real engine on a local network: a track
// no host held when the album was searched is found by browsing a host that has it since, and
// Download Album then fetches it with the rest.

#include "downloads/fradownloads.h"
#include "search/albumresultsmodel.h"
#include "search/frasearch.h"
#include "support/childnamed.h"
#include "support/selectrows.h"
#include "support/testalbum.h"
#include "support/waituntil.h"
#include "support/windowonlocalnetwork.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

const QString kProductKey = QStringLiteral("Software\\TavrinFindMissingFlow");
constexpr int kMissing = 7;

struct FindMissingFlowTest : WindowOnLocalNetwork {
    TestAlbum album{QStringLiteral("Copper Lanes"), QStringLiteral("Night Ferries"), 128 * 1024};
    int gains = -1; // the host that answers, and later gains the missing track

    void SetUp() override
    {
        // The host the window joins has every track but one.
        QMap<QString, QByteArray> most = album.files(TestAlbum::Naming::Described);
        most.remove(album.fileName(kMissing, TestAlbum::Naming::Described));
        gains = network.addUltrapeer(most);
        ASSERT_GE(gains, 0);
        readyOptions(gains, kProductKey);
        openWindow(kProductKey);
        ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(*window));
    }

    TfraSearch& view() { return window->searchView(); }
    AlbumResultsModel& albums() { return view().albums(); }
    QString tracksText()
    {
        return albums().data(albums().index(0, AlbumResultsModel::TracksColumn), Qt::DisplayRole).toString();
    }
    QStringList trackNames()
    {
        const QModelIndex row = albums().index(0, 0);
        QStringList names;
        for (int track = 0; track < albums().rowCount(row); ++track)
            names << albums()
                         .data(albums().index(track, AlbumResultsModel::NameColumn, row), Qt::DisplayRole)
                         .toString();
        return names;
    }
    void waitForTracks(const QString& text)
    {
        waitUntil([&] { return albums().rowCount() == 1 && tracksText() == text; }, 30000);
        ASSERT_EQ(albums().rowCount(), 1);
        ASSERT_EQ(tracksText(), text);
    }
};

TEST_F(FindMissingFlowTest, ATrackNoHostHadIsFoundOnceABrowsedHostHasItAndIsDownloadedWithTheAlbum)
{
    childNamed<QRadioButton>(&view(), QStringLiteral("radSearchAlbum"))->click();
    childNamed<QComboBox>(&view(), QStringLiteral("cmbAlbumArtists"))->setEditText(album.artist());
    childNamed<QComboBox>(&view(), QStringLiteral("cmbAlbums"))->setEditText(album.album());
    view().StartSearch();
    ASSERT_NO_FATAL_FAILURE(waitForTracks(QStringLiteral("11 of 12 tracks")));
    const QString missingName =
        QStringLiteral("%1. %2").arg(kMissing, 2, 10, QLatin1Char('0')).arg(TestAlbum::title(kMissing));
    EXPECT_FALSE(trackNames().contains(missingName));

    // The host gains the track in a copy of its own; Find Missing Tracks browses it, as one of
    // the album's hosts.
    const QString missingFile = album.fileName(kMissing, TestAlbum::Naming::Described);
    network.addFile(gains, missingFile, album.track(kMissing, 1));
    ASSERT_TRUE(network.rescan(gains));
    SelectRows(childNamed<QTreeView>(&view(), QStringLiteral("tvwAlbums")), {0});
    childNamed<QAction>(&view(), QStringLiteral("mnuPopAlbumsFindMissing"))->trigger();
    ASSERT_NO_FATAL_FAILURE(waitForTracks(QStringLiteral("12 of 12 tracks")));
    QStringList expected;
    for (int track = 1; track <= TestAlbum::Tracks; ++track)
        expected << QStringLiteral("%1. %2").arg(track, 2, 10, QLatin1Char('0')).arg(TestAlbum::title(track));
    EXPECT_EQ(trackNames(), expected);

    SelectRows(childNamed<QTreeView>(&view(), QStringLiteral("tvwAlbums")), {0});
    view().DownloadAlbum();
    ASSERT_EQ(window->downloadsView().downloads().rowCount(), TestAlbum::Tracks);
    waitUntil([&] { return tracksText() == QStringLiteral("12 of 12 complete"); }, 60000);
    ASSERT_EQ(tracksText(), QStringLiteral("12 of 12 complete"));
    const QDir folder(app.file(QStringLiteral("My Music/%1/%2").arg(album.artist(), album.album())));
    QFile found(folder.filePath(missingFile));
    ASSERT_TRUE(found.open(QIODevice::ReadOnly));
    EXPECT_EQ(found.readAll(), album.track(kMissing, 1)) << "the copy only the browsed host has, whole";
}

} // namespace
