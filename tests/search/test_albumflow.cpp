// SPDX-License-Identifier: GPL-3.0-or-later
// The Album search through the real window and the real engine on a local network of
// tavrin-peer nodes: a shared album becomes one album row, and Download Album fetches it into
// Artist/Album.

#include "app/frmmain.h"
#include "downloads/fradownloads.h"
#include "engine/engineloader.h"
#include "library/framedia.h"
#include "library/medialistmodel.h"
#include "search/albumresultsmodel.h"
#include "search/frasearch.h"
#include "settings/options.h"
#include "support/childnamed.h"
#include "support/engineonnetwork.h"
#include "support/localnetwork.h"
#include "support/mp3builder.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/selectrows.h"
#include "support/testfolder.h"
#include "support/waituntil.h"
#include "support/windowonlocalnetwork.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

const QString kProductKey = QStringLiteral("Software\\TavrinAlbumFlow");
const QString kArtist = QStringLiteral("Glass Arcade");
const QString kAlbum = QStringLiteral("Harbour Lights");
// Out of alphabetical order, so that only the track numbers put them in this order.
const QStringList kTitles{"Tide", "Pier", "Lantern", "Gull", "Anchor", "Reef",
                          "Mast", "Buoy", "Keel",    "Fog",  "Wharf",  "Dune"};

// A tagged song of the album: title, artist, album and "n/12" track.
QByteArray albumSong(int track)
{
    mp3::Header header;
    header.bitRateIndex = 9;
    const QByteArray number = QByteArray::number(track) + "/12";
    return mp3::id3v2(3, {{"TIT2", mp3::latin1Text(kTitles[track - 1].toLatin1())},
                          {"TPE1", mp3::latin1Text(kArtist.toLatin1())},
                          {"TALB", mp3::latin1Text(kAlbum.toLatin1())},
                          {"TRCK", mp3::latin1Text(number)}}) +
           mp3::stream(header, 120000 + track * 3217);
}

struct AlbumFlowTest : WindowOnLocalNetwork {
    QMap<QString, QByteArray> files;

    void SetUp() override
    {
        for (int track = 1; track <= 12; ++track)
            files.insert(QStringLiteral("%1 - %2 - %3 - %4.mp3")
                             .arg(kArtist, kAlbum)
                             .arg(track, 2, 10, QLatin1Char('0'))
                             .arg(kTitles[track - 1]),
                         albumSong(track));
        // A listening host with the whole album, and a firewalled one with its first half.
        const int node = network.addUltrapeer(files);
        ASSERT_GE(node, 0);
        QMap<QString, QByteArray> half;
        for (auto it = files.cbegin(); half.size() < 6; ++it)
            half.insert(it.key(), it.value());
        ASSERT_GE(network.addFirewalledLeaf(half, node), 0);
        readyOptions(node, kProductKey);
        openWindow(kProductKey);
        ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(*window));
    }

    AlbumResultsModel& albums() { return window->searchView().albums(); }
    QString tracksText()
    {
        return albums().data(albums().index(0, AlbumResultsModel::TracksColumn), Qt::DisplayRole).toString();
    }

    // Runs the Album search; the album row is complete once every track has come.
    void albumSearch()
    {
        TfraSearch* view = &window->searchView();
        childNamed<QRadioButton>(view, QStringLiteral("radSearchAlbum"))->click();
        childNamed<QComboBox>(view, QStringLiteral("cmbAlbumArtists"))->setEditText(kArtist);
        childNamed<QComboBox>(view, QStringLiteral("cmbAlbums"))->setEditText(kAlbum);
        view->StartSearch();
        waitUntil(
            [&] { return albums().rowCount() == 1 && tracksText() == QStringLiteral("12 of 12 tracks"); },
            20000);
        // Nothing more arrives that would make a second row.
        waitUntil([] { return false; }, 500);
        ASSERT_EQ(albums().rowCount(), 1);
    }
};

TEST_F(AlbumFlowTest, TheAlbumSearchShowsOneAlbumRowWithAllTwelveTracks)
{
    ASSERT_NO_FATAL_FAILURE(albumSearch());
    EXPECT_EQ(tracksText(), QStringLiteral("12 of 12 tracks"));
    EXPECT_EQ(albums().data(albums().index(0, AlbumResultsModel::ArtistColumn), Qt::DisplayRole).toString(),
              kArtist);
    const QModelIndex album = albums().index(0, 0);
    ASSERT_EQ(albums().rowCount(album), 12);
    for (int track = 1; track <= 12; ++track)
        EXPECT_EQ(
            albums().data(albums().index(track - 1, AlbumResultsModel::NameColumn, album), Qt::DisplayRole),
            QStringLiteral("%1. %2").arg(track, 2, 10, QLatin1Char('0')).arg(kTitles[track - 1]));
}

TEST_F(AlbumFlowTest, DownloadAlbumLandsTheTwelveSongsInArtistAlbumInTrackOrder)
{
    ASSERT_NO_FATAL_FAILURE(albumSearch());
    TfraSearch* view = &window->searchView();
    SelectRows(childNamed<QTreeView>(view, QStringLiteral("tvwAlbums")), {0});
    view->DownloadAlbum();
    DownloadsModel& list = window->downloadsView().downloads();
    ASSERT_EQ(list.rowCount(), 12);
    waitUntil([&] { return tracksText() == QStringLiteral("12 of 12 complete"); }, 60000);
    ASSERT_EQ(tracksText(), QStringLiteral("12 of 12 complete"));

    const QDir folder(app.file(QStringLiteral("My Music/%1/%2").arg(kArtist, kAlbum)));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile landed(folder.filePath(it.key()));
        ASSERT_TRUE(landed.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(landed.readAll(), it.value()) << "verified whole";
    }

    // The Music view lists them, sorted by album, in track order.
    MediaListModel& music = window->mediaView().model();
    waitUntil([&] { return music.rowCount() == 12; }, 20000);
    ASSERT_EQ(music.rowCount(), 12);
    music.sortBy(MediaListModel::AlbumColumn + 1);
    QStringList titles;
    for (int row = 0; row < music.rowCount(); ++row)
        titles << music.at(row).title;
    EXPECT_EQ(titles, kTitles);
}

} // namespace
