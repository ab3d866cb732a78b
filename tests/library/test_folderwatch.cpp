// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/musicfolderwatch.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Past the number of folders it may watch, the watch looks at the others for changes instead.
TEST(FolderWatch, FoldersPastTheLimitAreLookedAt)
{
    TestFolder music;
    for (const char* folder : {"a", "b", "c"})
        QDir(music.path()).mkdir(QLatin1String(folder));
    // The second argument caps real watches at two folders; of the four folders handed in below,
    // two are watched and the other two are looked at, which the two counts check.
    MusicFolderWatch watch(nullptr, 2);
    QSignalSpy changed(&watch, &MusicFolderWatch::Changed);
    const QStringList folders{music.path(), music.file(QStringLiteral("a")), music.file(QStringLiteral("b")),
                              music.file(QStringLiteral("c"))};
    watch.Watch(music.path(), ScanDepth::Subfolders, folders);
    EXPECT_EQ(watch.WatchedCount(), 2);
    EXPECT_EQ(watch.LookedAtCount(), 2);

    music.write(QStringLiteral("c/new.mp3"), "x");
    // The long wait allows for a change that is found by looking at the folder rather than
    // reported by a watch.
    waitUntil([&] { return !changed.isEmpty(); }, 30000);
    EXPECT_EQ(changed.size(), 1) << "a folder looked at";

    // With only the music folder and a, both fit within the cap of two, so the looked-at set
    // empties.
    watch.Watch(music.path(), ScanDepth::Subfolders, folders.mid(0, 2));
    EXPECT_EQ(watch.WatchedCount(), 2);
    EXPECT_EQ(watch.LookedAtCount(), 0) << "once all fit, none is looked at";
    music.write(QStringLiteral("a/new.mp3"), "x");
    waitUntil([&] { return changed.size() == 2; }, 30000);
    EXPECT_EQ(changed.size(), 2) << "a folder watched";
}

} // namespace
