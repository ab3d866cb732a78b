// SPDX-License-Identifier: GPL-3.0-or-later
// An album on a small network in network namespaces the test makes: two ultrapeers and a
// firewalled leaf that does not listen, each sharing its own copy of a tagged 12-track album
// (one of them named "track03.mp3" and so on, with nothing of the song in the name), and a leaf
// on the engine library that searches for the album and downloads one copy of each track into
// Artist/Album under its downloads folder.

#include "support/namespacepeer.h"
#include "support/networknamespaces.h"
#include "support/testalbum.h"
#include "support/testfolder.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

namespace {

// Each address is one network namespace: two ultrapeers, the firewalled leaf, and the searching
// leaf.
const QString kFirst = QStringLiteral("192.168.77.11");
const QString kSecond = QStringLiteral("192.168.77.12");
const QString kFirewalled = QStringLiteral("192.168.77.13");
const QString kLeaf = QStringLiteral("192.168.77.14");
// Far more than the search and the downloads take, even under the sanitizers.
constexpr int kDeadlineMs = 120000;

TEST(AlbumOnNetwork, ResultsCarryAlbumAndTrackFromEveryHostAndTheAlbumLandsInItsFolder)
{
    NetworkNamespaces lab;
    // build() returns an empty string on success and otherwise the reason, so a host that cannot
    // make namespaces skips the test rather than failing it.
    const QString why = lab.build({kFirst, kSecond, kFirewalled, kLeaf});
    if (!why.isEmpty())
        GTEST_SKIP() << "An album between network namespaces skipped: " << why.toStdString();
    const TestAlbum album(QStringLiteral("Quillon Fenwright"), QStringLiteral("Marrowby Sessions"));
    // The first ultrapeer's listening address, which every other node connects to.
    const QString first = kFirst + QStringLiteral(":6346");
    const QString peer = QStringLiteral(TAVRIN_PEER_PROGRAM);
    // Only the two ultrapeers pass --listen; the firewalled host connects out to the first
    // ultrapeer and can be reached only through it. The second host names its files plainly, so
    // only their tags carry the song.
    const std::vector<std::unique_ptr<NamespacePeer>> hosts = [&] {
        std::vector<std::unique_ptr<NamespacePeer>> made;
        made.push_back(std::make_unique<NamespacePeer>(lab, kFirst, peer,
                                                       album.files(TestAlbum::Naming::Described, 0),
                                                       QStringList{"--ultrapeer", "--listen", first}));
        made.push_back(std::make_unique<NamespacePeer>(
            lab, kSecond, peer, album.files(TestAlbum::Naming::Plain, 1),
            QStringList{"--ultrapeer", "--listen", kSecond + QStringLiteral(":6346"), "--connect", first}));
        made.push_back(std::make_unique<NamespacePeer>(lab, kFirewalled, peer,
                                                       album.files(TestAlbum::Naming::Described, 2),
                                                       QStringList{"--connect", first}));
        return made;
    }();
    // Every sharing node must be up before the leaf searches, or its results could be missing.
    for (const auto& host : hosts)
        ASSERT_TRUE(host->ready()) << "a sharing node did not come up";
    // Keyed by the SHA-1 of file contents, so each downloaded file can be matched back to its
    // track whatever name it landed under.
    const std::map<QByteArray, int> trackOf = album.tracksBySha1(3);

    TestFolder downloads;
    const QString folder = album.artist() + QLatin1Char('/') + album.album();
    QProcess leaf;
    leaf.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child program runs inside the leaf's namespace through ip. It is given the ultrapeer to
    // join, the search text, the downloads folder, the Artist/Album subfolder, the number of
    // results to wait for (one per track on each host) and its own deadline.
    leaf.start(QStringLiteral("ip"),
               lab.inside(kLeaf, QStringLiteral(ALBUM_CHILD_PROGRAM),
                          {first, QStringLiteral("Quillon Marrowby"), downloads.path(), folder,
                           QString::number(3 * TestAlbum::Tracks), QString::number(kDeadlineMs), "0"}));
    ASSERT_TRUE(leaf.waitForStarted(5000));
    // Three deadlines leave room for the child to reach its own deadline and still report.
    ASSERT_TRUE(leaf.waitForFinished(3 * kDeadlineMs));

    std::map<QString, std::set<int>> tracksByHost;
    int plainNamed = 0;
    // Starts at -1 so that a run with no complete line fails the check below.
    int complete = -1;
    QStringList landedNames; // as the downloads tell them, without their folder
    // The child prints one JSON object per line; a line that is not JSON gives an empty object and
    // matches none of the three kinds.
    for (const QByteArray& line : leaf.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("result"))) {
            const QString name = o.value(QStringLiteral("name")).toString();
            EXPECT_EQ(o.value(QStringLiteral("album")).toString(), album.album()) << name.toStdString();
            EXPECT_EQ(o.value(QStringLiteral("year")).toString(), TestAlbum::year()) << name.toStdString();
            EXPECT_EQ(o.value(QStringLiteral("genre")).toString(), TestAlbum::genre()) << name.toStdString();
            const int track = o.value(QStringLiteral("track")).toInt();
            EXPECT_TRUE(name == album.fileName(track, TestAlbum::Naming::Described) ||
                        name == album.fileName(track, TestAlbum::Naming::Plain))
                << "track " << track << " read from the tags of " << name.toStdString();
            // Results are grouped by their hosts value, so each group should end up holding all
            // twelve tracks.
            tracksByHost[o.value(QStringLiteral("hosts")).toString()].insert(track);
            // Only the plainly named copies start with "track", and the search text is absent from
            // those names, so they can be found only through their tags.
            plainNamed += name.startsWith(QStringLiteral("track"));
        } else if (o.contains(QStringLiteral("download"))) {
            EXPECT_EQ(o.value(QStringLiteral("folder")).toString(), folder);
            landedNames << o.value(QStringLiteral("file")).toString();
        } else if (o.contains(QStringLiteral("complete"))) {
            complete = o.value(QStringLiteral("complete")).toInt();
        }
    }
    const std::set<int> everyTrack = [] {
        std::set<int> all;
        for (int t = 1; t <= TestAlbum::Tracks; ++t)
            all.insert(t);
        return all;
    }();
    // Three groups means the firewalled host answered too.
    EXPECT_EQ(tracksByHost.size(), 3u) << "results from every host, the firewalled one included";
    for (const auto& [host, tracks] : tracksByHost)
        EXPECT_EQ(tracks, everyTrack) << host.toStdString();
    EXPECT_EQ(plainNamed, TestAlbum::Tracks) << "found by their tags alone";

    EXPECT_EQ(complete, TestAlbum::Tracks);
    const QDir landed(downloads.file(folder));
    std::set<int> verified;
    // Each file in Artist/Album must hash to a known track; the set of tracks then shows that
    // every track landed at least once.
    for (const QFileInfo& file : landed.entryInfoList(QDir::Files)) {
        QFile f(file.absoluteFilePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto known = trackOf.find(TestAlbum::sha1(f.readAll()));
        ASSERT_NE(known, trackOf.end()) << file.fileName().toStdString() << " is no copy of a track";
        verified.insert(known->second);
    }
    EXPECT_EQ(verified, everyTrack);
    QStringList onDisk = landed.entryList(QDir::Files);
    onDisk.sort();
    landedNames.sort();
    // The names the downloads reported must be exactly the names on disk.
    EXPECT_EQ(onDisk, landedNames);
    // Nothing may land directly in the downloads folder; every file goes into Artist/Album.
    EXPECT_TRUE(QDir(downloads.path()).entryList(QDir::Files).isEmpty()) << "every file in its folder";
}

} // namespace
