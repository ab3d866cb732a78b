// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/playqueue.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <gtest/gtest.h>

namespace {

// Checks a play queue model over four fixed paths by feeding its row queries back into PlayRow:
// RowAfterEnd for the row that follows a song played to its end, RowAfterSkip for Next and
// RowBefore for Previous. The Queue helper sets shuffle and repeat before Start and keeps a
// QAbstractItemModelTester on the model, so moves, removals and clears must also keep Qt's model
// rules. Results are compared as single letters cut from the paths.
const QStringList kFiles{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"};

// The queue after Start and playing its first row.
struct Queue {
    PlayQueue queue;
    // Declared after queue, so it is built after the model and destroyed before it; Fatal ends the
    // test at the first broken model rule.
    QAbstractItemModelTester tester{&queue, QAbstractItemModelTester::FailureReportingMode::Fatal};

    explicit Queue(const QStringList& files = kFiles, bool shuffle = false, RepeatMode repeat = RepeatMode::Off)
    {
        queue.SetShuffle(shuffle);
        queue.SetRepeat(repeat);
        queue.Start(files);
    }

    // The files played when each one plays to its end, as many as asked or until the list ends.
    QStringList playThrough(int most)
    {
        QStringList played;
        // RowAfterEnd gives -1 when nothing follows, which ends the loop; most caps repeated
        // lists, which never run out.
        for (int row = queue.RowAfterEnd(); row >= 0 && played.size() < most; row = queue.RowAfterEnd()) {
            queue.PlayRow(row);
            // The letter after "/m/": "/m/c.mp3" gives "c".
            played << queue.PathAt(row).mid(3, 1);
        }
        return played;
    }
    // Used only while a row plays; after Finish PlayingRow is -1.
    QString playing() const { return queue.PathAt(queue.PlayingRow()).mid(3, 1); }
    QString upcoming() const { return queue.PathAt(queue.RowAfterEnd()).mid(3, 1); }
};

TEST(PlayQueue, PlaysInOrderOnceOrRepeated)
{
    const struct {
        RepeatMode repeat;
        QStringList played;
    } cases[] = {{RepeatMode::Off, {"a", "b", "c", "d"}},
                 {RepeatMode::All, {"a", "b", "c", "d", "a", "b"}},
                 {RepeatMode::One, {"a", "a", "a", "a", "a", "a"}}};
    for (const auto& c : cases) {
        Queue q(kFiles, false, c.repeat);
        // Off stops after four plays when RowAfterEnd turns -1, All wraps from d to a, and One
        // keeps returning the playing row.
        EXPECT_EQ(q.playThrough(6), c.played) << int(c.repeat);
    }
}

TEST(PlayQueue, NextAndPreviousStepThroughTheList)
{
    Queue q(kFiles, false, RepeatMode::One);
    q.queue.PlayRow(q.queue.RowAfterEnd());
    // Under repeat One, RowAfterEnd would give a again, while RowAfterSkip moves on to b.
    q.queue.PlayRow(q.queue.RowAfterSkip());
    EXPECT_EQ(q.playing(), "b") << "Next leaves a repeated song";
    q.queue.PlayRow(q.queue.RowBefore(), true);
    EXPECT_EQ(q.playing(), "a");
    q.queue.PlayRow(q.queue.RowBefore(), true);
    EXPECT_EQ(q.playing(), "a") << "before the first: the first again";
    q.queue.SetRepeat(RepeatMode::All);
    EXPECT_EQ(q.queue.PathAt(q.queue.RowBefore()), "/m/d.mp3") << "a repeated list goes round";
}

TEST(PlayQueue, ShufflePlaysEveryRowOnceARoundAndGoesBackTheWayItCame)
{
    Queue q(kFiles, true, RepeatMode::Off);
    QStringList played = q.playThrough(10);
    EXPECT_EQ(played.size(), 4);
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (QStringList{"a", "b", "c", "d"}));

    Queue r(kFiles, true, RepeatMode::All);
    const QStringList rounds = r.playThrough(8);
    for (const QStringList& round : {rounds.mid(0, 4), rounds.mid(4, 4)}) {
        QStringList sorted = round;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (QStringList{"a", "b", "c", "d"})) << rounds.join(' ').toStdString();
    }
    // Previous walks back along the songs played.
    r.queue.PlayRow(r.queue.RowBefore(), true);
    // After eight plays rounds.at(7) is playing, so the steps back give rounds.at(6) and then
    // rounds.at(5), following the order played rather than the rows.
    EXPECT_EQ(r.playing(), rounds.at(6));
    r.queue.PlayRow(r.queue.RowBefore(), true);
    EXPECT_EQ(r.playing(), rounds.at(5));
}

TEST(PlayQueue, ReorderingKeepsTheSongPlayingAndWhatFollowsIt)
{
    Queue q;
    q.queue.PlayRow(1); // b
    // b shifts to row 2 and c still follows it.
    q.queue.MoveRow(3, 0); // d a b c
    EXPECT_EQ(q.playing(), "b");
    EXPECT_EQ(q.upcoming(), "c");
    q.queue.MoveRow(3, 2); // d a c b
    EXPECT_EQ(q.playing(), "b");
    EXPECT_EQ(q.queue.RowAfterEnd(), -1) << "b is last now";
    q.queue.MoveRow(3, 0); // b d a c
    EXPECT_EQ(q.upcoming(), "d");
    const QFont font = q.queue.data(q.queue.index(0), Qt::FontRole).value<QFont>();
    EXPECT_TRUE(font.bold()) << "the song playing is marked";
    EXPECT_FALSE(q.queue.data(q.queue.index(1), Qt::FontRole).isValid());

    // Rows are given out of order; only d goes, leaving b a c, so a follows b.
    q.queue.RemoveRows({1, 0}); // b stays: it plays
    EXPECT_EQ(q.queue.rowCount(), 3);
    EXPECT_EQ(q.upcoming(), "a");
    q.queue.ClearQueue();
    EXPECT_EQ(q.queue.rowCount(), 1);
    EXPECT_EQ(q.playing(), "b");
    EXPECT_EQ(q.queue.RowAfterEnd(), -1);
}

TEST(PlayQueue, TheUpcomingFileIsToldWhenItChanges)
{
    Queue q;
    q.queue.PlayRow(0);
    int told = 0;
    QObject::connect(&q.queue, &PlayQueue::UpcomingChanged, [&] { ++told; });
    // d lands on row 1, the row that already followed a: the upcoming row number is unchanged, yet
    // the signal fires because the file there changed.
    q.queue.MoveRow(3, 1); // a d b c: d follows now, at the same row
    EXPECT_EQ(q.upcoming(), "d");
    EXPECT_EQ(told, 1);
    q.queue.MoveRow(3, 4); // a d b c -> a d b c (no move)
    q.queue.SetRepeat(RepeatMode::One);
    EXPECT_EQ(q.upcoming(), "a");
    // told reaches only 2 over the no-op move and the switch to repeat One, which turns the
    // upcoming file from d to a.
    EXPECT_EQ(told, 2);
}

TEST(PlayQueue, AListThatRanOutStartsAgainFromItsFirstRow)
{
    Queue q({"/m/a.mp3", "/m/b.mp3"});
    EXPECT_EQ(q.playThrough(5), (QStringList{"a", "b"}));
    q.queue.Finish();
    EXPECT_EQ(q.queue.PlayingRow(), -1);
    EXPECT_EQ(q.upcoming(), "a");
}

} // namespace
