// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumgrouping.h"

#include <gtest/gtest.h>

namespace {

AlbumHit hit(const QString& album, const QString& title, int track, int32_t resultId)
{
    AlbumHit made;
    made.artist = QStringLiteral("Glass Arcade");
    made.album = album;
    made.title = title;
    made.track = track;
    made.result.resultId = resultId;
    return made;
}

// Strangers' hits cannot make an album hold more than its bounds: further tracks and results
// are refused, and the albums already made stay as they were.
TEST(AlbumGrouping, AnAlbumRefusesTracksAndResultsBeyondItsBounds)
{
    AlbumGrouping grouping;
    int32_t id = 0;
    const QString album = QStringLiteral("Harbour Lights");
    for (int i = 0; i < AlbumGrouping::MaxTracks; ++i) {
        const AlbumHit song = hit(album, QStringLiteral("Song %1").arg(i), 0, ++id);
        ASSERT_GE(grouping.add(song, grouping.place(song)).album, 0);
    }
    const AlbumHit oneMore = hit(album, QStringLiteral("One more"), 0, ++id);
    EXPECT_EQ(grouping.place(oneMore).album, -1);
    EXPECT_EQ(grouping.add(oneMore, grouping.place(oneMore)).album, -1);
    EXPECT_EQ(grouping.at(0).tracks.size(), size_t(AlbumGrouping::MaxTracks));

    for (int i = 1; i < AlbumGrouping::MaxResultsPerTrack; ++i) {
        const AlbumHit again = hit(album, QStringLiteral("Song 0"), 0, ++id);
        ASSERT_EQ(grouping.add(again, grouping.place(again)).album, 0);
    }
    const AlbumHit tooMany = hit(album, QStringLiteral("Song 0"), 0, ++id);
    EXPECT_EQ(grouping.place(tooMany).album, -1);
    EXPECT_EQ(grouping.at(0).tracks[0].results.size(), size_t(AlbumGrouping::MaxResultsPerTrack));
    EXPECT_EQ(grouping.albums().size(), size_t(1));
}

// The total is the highest track seen, or as many as are known when more are; numbers found
// for titles known without one put them in album order.
TEST(AlbumGrouping, TotalsAndOrder)
{
    AlbumGrouping grouping;
    const QString album = QStringLiteral("Harbour Lights");
    const AlbumHit hits[] = {hit(album, QStringLiteral("Pier"), 0, 1), hit(album, QStringLiteral("Tide"), 7, 2),
                             hit(album, QStringLiteral("PIER"), 3, 3), hit(album, QStringLiteral("Gull"), 0, 4)};
    for (const AlbumHit& each : hits)
        grouping.add(each, grouping.place(each));
    const Album& shown = grouping.at(0);
    EXPECT_EQ(shown.tracks.size(), size_t(3));
    EXPECT_EQ(shown.total(), 7);
    QStringList order;
    for (int index : shown.order)
        order << shown.tracks[size_t(index)].title;
    EXPECT_EQ(order, (QStringList{"Pier", "Tide", "Gull"}));

    // A hit whose track read "2/12" tells the album's count.
    AlbumHit told = hit(album, QStringLiteral("Sand"), 2, 5);
    told.trackTotal = 12;
    grouping.add(told, grouping.place(told));
    EXPECT_EQ(grouping.at(0).total(), 12);
}

} // namespace
