// SPDX-License-Identifier: GPL-3.0-or-later
// The table in the library file: made, brought up to date in an older library (also one that
// cannot be written, or that another program writes), and a damaged file set aside.
#include "library/mymediadb.h"
#include "mediadbfixture.h"
#include "support/testfolder.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A file of text that is no database: opening must not fail, nothing is listed, a record can be
// added, and the old bytes are found in a copy with the ".damaged" suffix.
TEST(MediaDB, DamagedFileIsKeptAsideAndReplaced)
{
    TestFolder folder;
    const QString path =
        folder.write(QStringLiteral("MyMedia.edb"), QByteArray("this is not a database").repeated(200));
    TMyMediaDB db;
    db.OpenDatabase(path);
    EXPECT_TRUE(db.SelectAllMedia().empty());
    EXPECT_TRUE(db.AddMedia(record("/m", "a.mp3")));
    QFile kept(path + QStringLiteral(".damaged"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("this is not a database"));
}

// A zero-length file counts as a new library, not a damaged one: a record can be added and no
// ".damaged" copy appears.
TEST(MediaDB, EmptyFileGetsTheTable)
{
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("MyMedia.edb"), {});
    TMyMediaDB db;
    db.OpenDatabase(path);
    EXPECT_TRUE(db.AddMedia(record("/m", "a.mp3")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
}

TEST(MediaDB, OlderLibraryGetsTheHashColumnsAndKeepsItsRecords)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("MyMedia.edb"));
    {
        // A library written before files were hashed: the ten first columns only.
        sqlite3* old = nullptr;
        // sqlite3_open makes the file; the table gets those ten columns in that order, and the one
        // record.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &old), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(old,
                               "CREATE TABLE tMedia (fDirectory TEXT, fFileName TEXT, fFileSize INTEGER, "
                               "fTitle TEXT, fArtist TEXT, fAlbum TEXT, fGenre TEXT, fYear TEXT, "
                               "fQuality INTEGER, fSeconds INTEGER);"
                               "INSERT INTO tMedia VALUES ('/m', 'a.mp3', 99, 'Song', 'Band', 'Album', "
                               "'Rock', '1999', 192, 240);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before TMyMediaDB opens the file, so no other connection is left on it.
        sqlite3_close(old);
    }
    const QString urn = QStringLiteral("urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5");
    // The first opening brings the table up to date and stores a hash; the second checks the old
    // record, the hash and the new record after a reopen.
    for (int opening = 0; opening < 2; ++opening) {
        TMyMediaDB db;
        db.OpenDatabase(path);
        const auto found = db.FindMedia(QStringLiteral("/m"), QStringLiteral("a.mp3"));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().fArtist, QStringLiteral("Band"));
        EXPECT_EQ(found.front().fQuality, 192);
        EXPECT_EQ(found.front().fSha1, opening == 0 ? QString() : urn);
        if (opening == 0) {
            // The hashed size 5 << 32 is 21474836480, beyond 32 bits, so the column must keep a
            // 64-bit value.
            db.UpdateMediaHash(QStringLiteral("/m"), QStringLiteral("a.mp3"), urn, int64_t(5) << 32,
                               1700000000);
            EXPECT_TRUE(db.AddMedia(record("/m", "b.mp3"))) << "the older columns are still filled by name";
        } else {
            EXPECT_EQ(found.front().fHashedSize, int64_t(5) << 32);
            EXPECT_EQ(found.front().fHashedTime, 1700000000);
            // A record added after the update starts with no hash.
            EXPECT_EQ(db.FindMedia(QStringLiteral("/m"), QStringLiteral("b.mp3")).front().fSha1, QString());
        }
    }
}

// An older library, with the second index on the names as they stand and without the track
// columns, holding one record.
void writeOlderLibrary(const QString& path)
{
    {
        // A current library is made first with one record, and closed at the end of the block
        // before raw SQLite changes it.
        TMyMediaDB created;
        created.OpenDatabase(path);
        created.AppendMedia(record(QStringLiteral("/music"), QStringLiteral("Song.mp3")));
    }
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    // Adds an index on the directory and file name as they stand and drops the track and disc
    // columns, giving the older layout.
    sqlite3_exec(raw, "CREATE INDEX tMediaPath ON tMedia (fDirectory, fFileName)", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "ALTER TABLE tMedia DROP COLUMN fTrack; ALTER TABLE tMedia DROP COLUMN fDisc", nullptr,
                 nullptr, nullptr);
    sqlite3_close(raw);
}

// Makes a file unwritable even for root, where the file system allows; false where it does not.
bool setImmutable(const QString& path, bool on)
{
    // Opened read-only, since the flags are read and set through a descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // Flags are read first so that only the immutable bit changes.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // False when the open or either ioctl fails; the descriptor is closed in every case past the
    // open.
    return done;
}

TEST(MediaDB, OlderLibraryThatCannotBeWrittenStillOpensAndLists)
{
    // The file itself read-only, or the folder that would take SQLite's journal.
    for (const bool wholeFolder : {false, true}) {
        TestFolder folder;
        const QString path = folder.file(QStringLiteral("MyMedia.edb"));
        writeOlderLibrary(path);
        // The second pass locks the folder instead of the file.
        const QString locked = wholeFolder ? folder.path() : path;
        const QByteArray local = QFile::encodeName(locked);
        // Write permission is taken from the owner.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Where the file stays writable after that, as for root, the immutable flag is tried;
        // immutable records whether it must be cleared again.
        const bool immutable = ::access(local.constData(), W_OK) == 0 && setImmutable(locked, true);
        if (::access(local.constData(), W_OK) == 0 && !immutable)
            GTEST_SKIP() << "files stay writable here (root, and no immutable flag on this file system)";
        // The database lives only inside the lambda, so it is closed before the permissions are
        // given back.
        const auto find = [&] {
            TMyMediaDB db;
            db.OpenDatabase(path);
            return db.FindMedia(QStringLiteral("/music"), QStringLiteral("Song.mp3")).size();
        };
        size_t found = 0;
        EXPECT_NO_THROW(found = find()) << "whole folder " << wholeFolder;
        // Flag and permissions are restored before the result is checked, so the folder can still
        // be removed whatever the outcome.
        if (immutable)
            setImmutable(locked, false);
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(found, 1u) << "whole folder " << wholeFolder;
    }
}

TEST(MediaDB, OlderLibraryOpensWhileAnotherProgramWritesIt)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("MyMedia.edb"));
    writeOlderLibrary(path);
    sqlite3* writer = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &writer);
    // BEGIN IMMEDIATE takes SQLite's write lock, so the other connection holds a write transaction
    // while the library is opened and searched; both must neither throw nor lose the record.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    TMyMediaDB db;
    EXPECT_NO_THROW(db.OpenDatabase(path));
    EXPECT_NO_THROW(EXPECT_EQ(db.FindMedia(QStringLiteral("/music"), QStringLiteral("Song.mp3")).size(), 1u));
    // The writer's transaction ends only after the checks.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

} // namespace
