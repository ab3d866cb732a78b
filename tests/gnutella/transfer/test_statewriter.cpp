// SPDX-License-Identifier: GPL-3.0-or-later
// The state file written off the network thread: the files it speaks of reach the disk first,
// writes handed over quickly are joined, and the last one is on disk when the writer ends.

#include "gnutella/transfer/partialfile.h"
#include "gnutella/transfer/statewriter.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace gnutella;

// Counts entries of /proc/self/fd, so it works only where that listing exists; the test compares
// the count before and after the writer's life.
int openDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

ino_t inodeOf(int fd)
{
    struct stat s {};
    // Gives 0 when fstat fails, as the path overload does when stat fails.
    return ::fstat(fd, &s) == 0 ? s.st_ino : 0;
}

ino_t inodeOf(const QString& path)
{
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_ino : 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing state file fails the comparison
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StateWriter, TheLastStateHandedOverIsOnDiskWhenTheWriterEndsAndEveryDescriptorIsClosed)
{
    TestFolder partials;
    TestFolder other;
    const QString kept = partials.write(QStringLiteral("kept"), "bytes");
    const int before = openDescriptors();
    {
        StateWriter writer;
        for (int i = 0; i < 200; ++i) {
            // Each write passes a freshly opened descriptor of kept, which the writer must close
            // once its state is on disk.
            std::vector<int> files{::open(QFile::encodeName(kept).constData(), O_RDONLY | O_CLOEXEC)};
            ASSERT_GE(files.front(), 0);
            // Every 50th write, i = 49, 99, 149 and 199, targets the other folder, so its last
            // state is "199".
            writer.write(i % 50 == 49 ? other.path() : partials.path(), QByteArray::number(i),
                         std::move(files));
        }
        // Handed over just before the writer is destroyed at the closing brace, so this one must
        // still reach the disk.
        writer.write(partials.path(), "last", {});
    }
    EXPECT_EQ(readAll(partials.file(QStringLiteral("tavrin-downloads.json"))), "last");
    EXPECT_EQ(readAll(other.file(QStringLiteral("tavrin-downloads.json"))), "199")
        << "a state for another folder is not lost to a later one";
    EXPECT_EQ(openDescriptors(), before) << "each file's descriptor is closed once it is on disk";
}

TEST(PartialFiles, WhatWasWrittenIsHandedOverForTheDiskOnceEvenAfterACloseAndARename)
{
    TestFolder partials;
    TestFolder music;
    DiskCalls disk;
    PartialFile partial(disk);
    const QString path = partials.file(QStringLiteral("1 - song.mp3"));
    ASSERT_EQ(partial.open(path, 1000), 0);
    // -1 means no descriptor to hand over.
    EXPECT_EQ(partial.takeUnsynced(), -1) << "nothing written yet";
    ASSERT_TRUE(partial.write(0, "abc", 3));
    // The caller now owns this descriptor and closes it below.
    const int first = partial.takeUnsynced();
    ASSERT_GE(first, 0);
    EXPECT_EQ(inodeOf(first), inodeOf(path));
    ::close(first);
    EXPECT_EQ(partial.takeUnsynced(), -1) << "handed over once";

    // Written, closed for the final check, then landed: the bytes still reach the disk.
    ASSERT_TRUE(partial.write(3, "def", 3));
    // The file is closed and then renamed into another folder; the descriptor taken afterwards
    // must still point at the same inode, so fdatasync reaches the landed file.
    partial.close();
    const ino_t file = inodeOf(path);
    const QString landed = music.file(QStringLiteral("song.mp3"));
    ASSERT_TRUE(QFile::rename(path, landed));
    const int afterClose = partial.takeUnsynced();
    ASSERT_GE(afterClose, 0);
    EXPECT_EQ(inodeOf(afterClose), file);
    EXPECT_EQ(inodeOf(landed), file);
    EXPECT_EQ(::fdatasync(afterClose), 0);
    ::close(afterClose);
    EXPECT_EQ(partial.takeUnsynced(), -1);
}

} // namespace
