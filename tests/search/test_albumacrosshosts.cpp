// SPDX-License-Identifier: GPL-3.0-or-later
// The Album search and Download Album through the real window, with the program as one host of
// a small network in network namespaces the test makes: two listening ultrapeers and a host
// behind a firewall that drops every connection from outside, a leaf of the ultrapeer the
// window does not join, so that its files come only by a push through that ultrapeer. The hosts
// share parts of a tagged 12-track album (one of them named "track04.mp3" and so on): one album
// row "12 of 12", and Download Album lands the twelve songs in Artist/Album under the music
// folder, where the Music view lists them in track order.

#include "app/frmmain.h"
#include "downloads/fradownloads.h"
#include "library/framedia.h"
#include "library/medialistmodel.h"
#include "search/albumresultsmodel.h"
#include "search/frasearch.h"
#include "support/childnamed.h"
#include "support/namespacepeer.h"
#include "support/networknamespaces.h"
#include "support/selectrows.h"
#include "support/testalbum.h"
#include "support/waituntil.h"
#include "support/windowonlocalnetwork.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

namespace {

const QString kProductKey = QStringLiteral("Software\\TavrinAlbumAcrossHosts");
const QString kFirst = QStringLiteral("192.168.79.11");
const QString kSecond = QStringLiteral("192.168.79.12");
const QString kFirewalled = QStringLiteral("192.168.79.13");
const QString kProgram = QStringLiteral("192.168.79.14");
// Far more than the search and the downloads take on a busy machine, or under the sanitizers.
constexpr int kDeadlineMs = 180000;

// The tracks first to last of one copy of the album, named as given.
QMap<QString, QByteArray> tracks(const TestAlbum& album, int first, int last, TestAlbum::Naming naming,
                                 int copy)
{
    QMap<QString, QByteArray> files;
    for (int t = first; t <= last; ++t)
        files.insert(album.fileName(t, naming), album.track(t, copy));
    return files;
}

struct AlbumAcrossHostsTest : WindowOnLocalNetwork {
    const TestAlbum album{QStringLiteral("Ottoline Brack"), QStringLiteral("Saltmarsh Hymns")};
    NetworkNamespaces lab;
    std::vector<std::unique_ptr<NamespacePeer>> hosts;

    void SetUp() override
    {
        if (const QString why = lab.build({kFirst, kSecond, kFirewalled, kProgram}); !why.isEmpty())
            GTEST_SKIP() << "The album through the window between network namespaces skipped: "
                         << why.toStdString();
        if (const QString why = lab.firewall(kFirewalled); !why.isEmpty())
            GTEST_SKIP() << "The album through the window between network namespaces skipped: "
                         << why.toStdString();
        const QString peer = QStringLiteral(TAVRIN_PEER_PROGRAM);
        const QString first = kFirst + QStringLiteral(":6346");
        const QString second = kSecond + QStringLiteral(":6346");
        // Tracks 1-6 on the first ultrapeer, 4-9 in another copy named by number alone on the
        // second, 7-12 behind the firewall: tracks 10 to 12 are there alone.
        hosts.push_back(std::make_unique<NamespacePeer>(lab, kFirst, peer,
                                                        tracks(album, 1, 6, TestAlbum::Naming::Described, 0),
                                                        QStringList{"--ultrapeer", "--listen", first}));
        hosts.push_back(std::make_unique<NamespacePeer>(
            lab, kSecond, peer, tracks(album, 4, 9, TestAlbum::Naming::Plain, 1),
            QStringList{"--ultrapeer", "--listen", second, "--connect", first, "--watch-network"}));
        // It listens on every address, as a desktop does, and learns that nothing reaches it.
        hosts.push_back(std::make_unique<NamespacePeer>(
            lab, kFirewalled, peer, tracks(album, 7, 12, TestAlbum::Naming::Described, 0),
            QStringList{"--listen", "0.0.0.0:6346", "--connect", first, "--watch-network"}));
        for (const auto& host : hosts)
            ASSERT_TRUE(host->ready()) << "a sharing node did not come up";
        ASSERT_TRUE(hosts[1]->waitForNodes(1, kDeadlineMs)) << "the ultrapeers did not meet";
        ASSERT_TRUE(hosts[2]->waitForNodes(1, kDeadlineMs)) << "the firewalled host found no ultrapeer";

        // The program runs in this process, as a host of its own that joins the second ultrapeer.
        if (const QString why = lab.enter(kProgram); !why.isEmpty())
            GTEST_SKIP() << "The album through the window between network namespaces skipped: "
                         << why.toStdString();
        readyOptions(second, kProductKey);
        openWindow(kProductKey);
        ASSERT_NO_FATAL_FAILURE(StartEngineAndConnect(*window));
    }

    void TearDown() override
    {
        // The engine's threads end in the program's host, before the hosts go.
        window.reset();
        lab.leave();
        hosts.clear();
    }

    AlbumResultsModel& albums() { return window->searchView().albums(); }
    QString tracksText()
    {
        return albums().data(albums().index(0, AlbumResultsModel::TracksColumn), Qt::DisplayRole).toString();
    }
};

TEST_F(AlbumAcrossHostsTest, OneAlbumRowOfTwelveAndDownloadAlbumLandsThemInTrackOrder)
{
    TfraSearch* view = &window->searchView();
    childNamed<QRadioButton>(view, QStringLiteral("radSearchAlbum"))->click();
    childNamed<QComboBox>(view, QStringLiteral("cmbAlbumArtists"))->setEditText(album.artist());
    childNamed<QComboBox>(view, QStringLiteral("cmbAlbums"))->setEditText(album.album());
    view->StartSearch();
    // Every host's results: each copy of each track it holds, six a host.
    const auto results = [&] {
        size_t count = 0;
        for (const Album& found : albums().albums().albums())
            for (const AlbumTrack& track : found.tracks)
                count += track.results.size();
        return count;
    };
    waitUntil([&] { return results() == 18; }, kDeadlineMs);
    EXPECT_EQ(results(), 18u) << "the results of the three hosts";
    ASSERT_EQ(albums().rowCount(), 1);
    ASSERT_EQ(tracksText(), QStringLiteral("12 of 12 tracks"));
    EXPECT_EQ(albums().data(albums().index(0, AlbumResultsModel::HostsColumn), Qt::DisplayRole).toString(),
              QStringLiteral("3"));

    SelectRows(childNamed<QTreeView>(view, QStringLiteral("tvwAlbums")), {0});
    view->DownloadAlbum();
    ASSERT_EQ(window->downloadsView().downloads().rowCount(), TestAlbum::Tracks);
    waitUntil([&] { return tracksText() == QStringLiteral("12 of 12 complete"); }, kDeadlineMs);
    ASSERT_EQ(tracksText(), QStringLiteral("12 of 12 complete"));

    // Each file is whole: one copy of its track, whichever host it came from.
    const std::map<QByteArray, int> trackOf = album.tracksBySha1(2);
    const QDir folder(app.file(QStringLiteral("My Music/%1/%2").arg(album.artist(), album.album())));
    std::set<int> landed;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) {
        QFile f(file.absoluteFilePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto known = trackOf.find(TestAlbum::sha1(f.readAll()));
        ASSERT_NE(known, trackOf.end()) << file.fileName().toStdString() << " is no copy of a track";
        landed.insert(known->second);
    }
    EXPECT_EQ(landed.size(), size_t(TestAlbum::Tracks)) << "every track, 10 to 12 by a push";
    EXPECT_EQ(folder.entryList(QDir::Files).size(), TestAlbum::Tracks);

    // The Music view lists them, sorted by album, in track order.
    MediaListModel& music = window->mediaView().model();
    waitUntil([&] { return music.rowCount() == TestAlbum::Tracks; }, kDeadlineMs);
    ASSERT_EQ(music.rowCount(), TestAlbum::Tracks);
    music.sortBy(MediaListModel::AlbumColumn + 1);
    QStringList titles;
    QStringList expected;
    for (int row = 0; row < music.rowCount(); ++row) {
        titles << music.at(row).title;
        expected << TestAlbum::title(row + 1);
    }
    EXPECT_EQ(titles, expected);
}

} // namespace
