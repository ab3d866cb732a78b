// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mpvplayer.h"
#include "musicviewfixture.h"
#include "support/selectrows.h"
#include "support/waituntil.h"

#include <QFileInfo>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The Music view playing through libmpv with no sound device: songs of a quarter second each,
// the files it opened or went on to recorded in order.
struct PlaybackWithMpv : ::testing::Test, MusicViewFixture {
    // The title of each file the view made current, appended on every CurrentFileChanged.
    QStringList played;

    void SetUp() override
    {
        // The fixture's songs are replaced with three, each an ID3v2 tag naming its title followed
        // by MPEG frames.
        songs.clear();
        for (const char* title : {"One", "Two", "Three"})
            songs.append({QString::fromLatin1(title) + QStringLiteral(".mp3"),
                          mp3::id3v2(3, {{"TIT2", mp3::latin1Text(title)}}) + mp3::stream({}, 4000)});
        auto audio = std::make_unique<MpvPlayer>(QStringLiteral("null"));
        // Skipping in SetUp skips the whole test.
        if (!audio->available())
            GTEST_SKIP() << "libmpv cannot start here";
        OpenViewWith(std::move(audio));
        // The connection is made after the view is opened; for /x/Three.mp3 the recorded title is
        // "Three".
        QObject::connect(view.get(), &TfraMedia::CurrentFileChanged, [this] { played << title(view->CurrentFile()); });
    }

    QString title(const QString& path) const { return QFileInfo(path).completeBaseName(); }
    // The titles in the list's order: One, Three, Two.
    QString titleOf(int row) const { return view->model().at(row).title; }
    void play(std::initializer_list<int> rows)
    {
        // Earlier entries are dropped, so played holds only what this selection plays.
        played.clear();
        SelectRows(list(), rows);
        view->PlaySelection();
    }
    QToolButton* button(const char* name) const { return childNamed<QToolButton>(view.get(), QLatin1String(name)); }
    void setPreferences(bool shuffle, RepeatMode repeat)
    {
        // The current preferences are copied so that only shuffle and repeat change.
        PlayerPreferences preferences = view->PlayerSettings();
        preferences.shuffle = shuffle;
        preferences.repeat = repeat;
        view->SetPlayerSettings(preferences);
    }
};

TEST_F(PlaybackWithMpv, AListPlaysThroughInOrderAndEnds)
{
    play({0, 1, 2});
    waitUntil([&] { return !view->IsPlaying(); }, 30000);
    // Each selected row plays once, in list order, and then playback stops.
    EXPECT_EQ(played, (QStringList{titleOf(0), titleOf(1), titleOf(2)}));
    // With nothing playing, the caption goes back to the bare name.
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin"));
}

TEST_F(PlaybackWithMpv, ShuffledAndRepeatedEverySongPlaysOnceARound)
{
    setPreferences(true, RepeatMode::All);
    play({0, 1, 2});
    waitUntil([&] { return played.size() >= 6; }, 30000);
    ASSERT_GE(played.size(), 6);
    // With shuffle and repeat all, each of the first two rounds of three must hold every song
    // exactly once.
    for (const QStringList& round : {played.mid(0, 3), played.mid(3, 3)}) {
        QStringList sorted = round;
        sorted.sort();
        EXPECT_EQ(sorted, (QStringList{"One", "Three", "Two"})) << played.join(' ').toStdString();
    }
    button("btnStop")->click();
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin"));
}

TEST_F(PlaybackWithMpv, ARepeatedSongPlaysAgainUntilNextOrPrevious)
{
    setPreferences(false, RepeatMode::One);
    play({0, 1, 2});
    waitUntil([&] { return played.size() >= 3; }, 30000);
    // Repeat one plays the first row again and again.
    EXPECT_EQ(played.mid(0, 3), (QStringList{titleOf(0), titleOf(0), titleOf(0)}));
    played.clear();
    button("btnNext")->click();
    waitUntil([&] { return played.size() >= 2; }, 30000);
    EXPECT_EQ(played.mid(0, 2), (QStringList{titleOf(1), titleOf(1)})) << "the next song, repeated in its turn";
    played.clear();
    button("btnPrevious")->click();
    // No wait here: the file must change during the click itself.
    ASSERT_FALSE(played.isEmpty());
    EXPECT_EQ(played.first(), titleOf(0));
    view->Stop();
}

} // namespace
