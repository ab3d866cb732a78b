// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/medialibrary.h"
#include "support/mp3builder.h"
#include "support/testfolder.h"

#include <QDir>
#include <QFile>
#include <array>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using mp3::latin1Text;

// Tests how MediaLibrary::ScanFolder turns a folder's entries into TMyMediaDB records, and how
// rescans keep, add and drop them. ScanTest opens a fresh database in one temporary folder before
// each test and writes files into another with the mp3 builder helpers; stored looks a record up
// by the music folder and a name. The cases cover tag fallbacks, letter case, long paths,
// backslashes, the progress callback, symbolic links and a missing folder. TreeScanTest adds a
// tree with a loop, a locked folder and a hidden one, and scans it at each ScanDepth while
// PermissionsObeyed lowers the thread's capabilities, so the lock holds even when run as root.
struct ScanTest : ::testing::Test {
    TestFolder app;
    TestFolder music;
    TMyMediaDB db;

    void SetUp() override { db.OpenDatabase(app.file(QStringLiteral("MyMedia.edb"))); }

    MediaRecord stored(const QString& name)
    {
        const auto found = db.FindMedia(music.path(), name);
        // A missing record gives a default MediaRecord, so the field checks fail instead of
        // reading from an empty list.
        return found.empty() ? MediaRecord{} : found.front();
    }
};

TEST_F(ScanTest, TaggedUntaggedAndTextFilesWithTheirFallbacks)
{
    // The ID3v2 tag comes first and the ID3v1 tag last, each with other values, so the stored
    // fields show which tag was taken.
    music.write(QStringLiteral("tagged.mp3"),
                mp3::id3v2(3, {{"TIT2", latin1Text("Tagged Title")}, {"TYER", latin1Text("2004")}}) +
                    mp3::stream({}, 160000) +
                    mp3::id3v1("V1 Title", "V1 Artist", "V1 Album", "1990", 17));
    music.write(QStringLiteral("Plain Name.mp3"), mp3::stream({}, 80000));
    music.write(QStringLiteral("notes.txt"), "hello");
    music.write(QStringLiteral(".hidden.mp3"), mp3::stream({}, 80000));
    QDir(music.path()).mkdir(QStringLiteral("sub"));
    music.write(QStringLiteral("sub/deeper.mp3"), mp3::stream({}, 80000));

    MediaLibrary(db).ScanFolder(music.path());
    // The four are tagged.mp3, Plain Name.mp3, notes.txt and .hidden.mp3: a text file gets a
    // record too, while sub/deeper.mp3 lies one level down and gets none.
    EXPECT_EQ(db.SelectAllMedia().size(), 4u) << "one level, hidden files included";

    const MediaRecord tagged = stored(QStringLiteral("tagged.mp3"));
    EXPECT_EQ(tagged.fTitle, QStringLiteral("Tagged Title"));
    EXPECT_TRUE(tagged.fArtist.isEmpty()) << "ID3v2 wins even with an empty artist";
    EXPECT_EQ(tagged.fYear, QStringLiteral("2004"));
    EXPECT_EQ(tagged.fQuality, 128);
    // The length follows the stream builder's second argument: 160000 gives 10 seconds here, and
    // 80000 gives 5 below.
    EXPECT_EQ(tagged.fSeconds, 10);
    // The size is the whole file's, with both tags included.
    EXPECT_EQ(tagged.fFileSize, QFile(music.file(QStringLiteral("tagged.mp3"))).size());

    const MediaRecord plain = stored(QStringLiteral("Plain Name.mp3"));
    // With no tag, the title is the file name less its extension.
    EXPECT_EQ(plain.fTitle, QStringLiteral("Plain Name"));
    EXPECT_EQ(plain.fSeconds, 5);

    const MediaRecord text = stored(QStringLiteral("notes.txt"));
    EXPECT_EQ(text.fTitle, QStringLiteral("notes"));
    EXPECT_EQ(text.fSeconds, 0);
    EXPECT_EQ(text.fQuality, 0);
}

TEST_F(ScanTest, RescanKeepsKnownRecordsAndForgetsRemovedFiles)
{
    // prepend puts the stream before the ID3v1 tag, so the tag ends the file.
    music.write(QStringLiteral("a.mp3"), mp3::id3v1("Old", "", "", "", 0).prepend(mp3::stream({}, 80000)));
    music.write(QStringLiteral("b.mp3"), mp3::stream({}, 80000));
    MediaRecord other;
    other.fDirectory = QStringLiteral("/elsewhere");
    other.fFileName = QStringLiteral("a.mp3");
    other.fTitle = QStringLiteral("Elsewhere");
    // A record with the same file name in another folder, which must outlive the scans of the
    // music folder.
    db.AddMedia(other);
    MediaLibrary(db).ScanFolder(music.path());

    // A changed tag is not read again; a removed file loses its record; other folders stay.
    music.write(QStringLiteral("a.mp3"), mp3::id3v1("New", "", "", "", 0).prepend(mp3::stream({}, 80000)));
    QFile::remove(music.file(QStringLiteral("b.mp3")));
    MediaLibrary(db).ScanFolder(music.path());
    EXPECT_EQ(stored(QStringLiteral("a.mp3")).fTitle, QStringLiteral("Old"));
    EXPECT_TRUE(db.FindMedia(music.path(), QStringLiteral("b.mp3")).empty());
    EXPECT_EQ(db.FindMedia(QStringLiteral("/elsewhere"), QStringLiteral("a.mp3")).size(), 1u);
}

TEST_F(ScanTest, NamesInOtherLetterCaseAreOtherFiles)
{
    // On a folder that ignored letter case both names would be one file, so the test stops there.
    ASSERT_TRUE(MediaLibrary::NamesAreCaseSensitive(music.path()));
    music.write(QStringLiteral("Song.mp3"),
                mp3::id3v1("Upper", "", "", "", 0).prepend(mp3::stream({}, 80000)));
    music.write(QStringLiteral("song.mp3"),
                mp3::id3v1("Lower", "", "", "", 0).prepend(mp3::stream({}, 80000)));
    // A second scan must neither merge nor duplicate the two records.
    for (int scan = 0; scan < 2; ++scan)
        MediaLibrary(db).ScanFolder(music.path());
    EXPECT_EQ(db.SelectAllMedia().size(), 2u);
    EXPECT_EQ(stored(QStringLiteral("Song.mp3")).fTitle, QStringLiteral("Upper"));
    EXPECT_EQ(stored(QStringLiteral("song.mp3")).fTitle, QStringLiteral("Lower"));
    QFile::remove(music.file(QStringLiteral("song.mp3")));
    MediaLibrary(db).ScanFolder(music.path());
    ASSERT_EQ(db.SelectAllMedia().size(), 1u);
    EXPECT_EQ(db.SelectAllMedia().front().fFileName, QStringLiteral("Song.mp3"));
}

TEST_F(ScanTest, LongFolderIsScannedIntoOneRecordPerFile)
{
    QString relative = QStringLiteral("music");
    // Each round adds one folder name until the full path passes 300 characters; x.mp3 sits at the
    // bottom.
    while (music.file(relative).size() <= 300)
        relative += QStringLiteral("/a-rather-long-folder-name");
    const QString deep = music.file(relative);
    music.write(relative + QStringLiteral("/x.mp3"), mp3::stream({}, 80000));
    // Three scans of the deep folder itself must still leave one record, whose folder is the full
    // long path.
    for (int start = 0; start < 3; ++start)
        MediaLibrary(db).ScanFolder(deep);
    const auto all = db.SelectAllMedia();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().fDirectory, deep);
    EXPECT_TRUE(QFile::exists(all.front().fDirectory + QLatin1Char('/') + all.front().fFileName));
}

TEST_F(ScanTest, BackslashIsPartOfALocalFileName)
{
    music.write(QStringLiteral("AC\\DC - Thunder.mp3"), mp3::stream({}, 80000));
    MediaLibrary(db).ScanFolder(music.path());
    // The backslash is no folder separator here: the title is the whole name less ".mp3".
    EXPECT_EQ(stored(QStringLiteral("AC\\DC - Thunder.mp3")).fTitle, QStringLiteral("AC\\DC - Thunder"));
}

TEST_F(ScanTest, ProgressCountsTheFilesRead)
{
    for (int i = 0; i < 5; ++i)
        music.write(QStringLiteral("%1.mp3").arg(i), mp3::stream({}, 8000));
    QList<int> counts;
    MediaLibrary(db).ScanFolder(music.path(), [&](int read) { counts << read; });
    // The callback gets the running count of files read, one call per file.
    EXPECT_EQ(counts, (QList<int>{1, 2, 3, 4, 5}));
    counts.clear();
    MediaLibrary(db).ScanFolder(music.path(), [&](int read) { counts << read; });
    EXPECT_TRUE(counts.isEmpty()) << "known files are not read again";
}

TEST_F(ScanTest, LinksAreTakenAsTheEntriesTheyLeadTo)
{
    music.write(QStringLiteral("real.mp3"), mp3::stream({}, 80000));
    music.write(QStringLiteral("becomes a folder.mp3"), mp3::stream({}, 80000));
    QDir(music.path()).mkdir(QStringLiteral("albums"));
    ASSERT_TRUE(QFile::link(music.file(QStringLiteral("real.mp3")), music.file(QStringLiteral("linked.mp3"))));
    ASSERT_TRUE(QFile::link(music.file(QStringLiteral("albums")), music.file(QStringLiteral("folder link"))));
    ASSERT_TRUE(QFile::link(music.file(QStringLiteral("nowhere.mp3")), music.file(QStringLiteral("dangling.mp3"))));
    MediaLibrary(db).ScanFolder(music.path());

    struct Case {
        const char* name;
        bool stored;
        int32_t seconds;
    };
    // A link to a folder gets no record, as a folder would not at this depth; a link that leads
    // nowhere still gets one, with no length.
    for (const Case& c : {Case{"real.mp3", true, 5}, Case{"becomes a folder.mp3", true, 5},
                          Case{"linked.mp3", true, 5},
                          Case{"folder link", false, 0}, Case{"dangling.mp3", true, 0}}) {
        SCOPED_TRACE(c.name);
        const auto found = db.FindMedia(music.path(), QString::fromUtf8(c.name));
        ASSERT_EQ(found.size(), c.stored ? 1u : 0u);
        if (c.stored) {
            EXPECT_EQ(found.front().fSeconds, c.seconds);
        }
    }

    // A file that became a folder, and a link whose file went, lose their records.
    QFile::remove(music.file(QStringLiteral("real.mp3")));
    QFile::remove(music.file(QStringLiteral("becomes a folder.mp3")));
    QDir(music.path()).mkdir(QStringLiteral("becomes a folder.mp3"));
    QList<int> counts;
    MediaLibrary(db).ScanFolder(music.path(), [&](int read) { counts << read; });
    EXPECT_TRUE(db.FindMedia(music.path(), QStringLiteral("real.mp3")).empty());
    EXPECT_TRUE(db.FindMedia(music.path(), QStringLiteral("becomes a folder.mp3")).empty());
    const auto linked = db.FindMedia(music.path(), QStringLiteral("linked.mp3"));
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked.front().fSeconds, 0) << "read again, now that its file is gone";
    EXPECT_EQ(counts, (QList<int>{1, 2})) << "both links that lead nowhere are read again";
}

TEST_F(ScanTest, MissingFolderForgetsItsRecords)
{
    music.write(QStringLiteral("a.mp3"), mp3::stream({}, 80000));
    MediaLibrary(db).ScanFolder(music.path());
    QFile::remove(music.file(QStringLiteral("a.mp3")));
    // A scan of a folder that does not exist comes between two scans of the music folder; the last
    // one must still drop a.mp3, leaving the library empty.
    MediaLibrary(db).ScanFolder(music.file(QStringLiteral("gone")));
    MediaLibrary(db).ScanFolder(music.path());
    EXPECT_TRUE(db.SelectAllMedia().empty());
}

// While it lives, this thread obeys folder permissions even when run as root, so that a folder
// without read permission cannot be read.
class PermissionsObeyed final {
public:
    // capget reads the calling thread's capability sets into two data words, because version 3
    // splits the capability bits over two.
    PermissionsObeyed()
    {
        ::syscall(SYS_capget, &m_header, m_saved.data());
        auto lowered = m_saved;
        // Both capabilities lie in the first word; clearing them from the effective set makes the
        // kernel check read and search permission bits again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &m_header, lowered.data());
    }
    // Puts back the sets read at construction.
    ~PermissionsObeyed() { ::syscall(SYS_capset, &m_header, m_saved.data()); }
    // No copies, so the saved sets are put back exactly once.
    PermissionsObeyed(const PermissionsObeyed&) = delete;
    PermissionsObeyed& operator=(const PermissionsObeyed&) = delete;

private:
    // Pid 0 names the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> m_saved{};
};

// Music three folders deep, with a cover picture, beside a link back up the tree, a folder that
// cannot be read and a hidden one.
struct TreeScanTest : ScanTest {
    QString locked;

    void SetUp() override
    {
        ScanTest::SetUp();
        music.write(QStringLiteral("top.mp3"), mp3::stream({}, 8000));
        music.write(QStringLiteral("Artist/one.mp3"), mp3::stream({}, 8000));
        music.write(QStringLiteral("Artist/Album/two.mp3"), mp3::stream({}, 8000));
        music.write(QStringLiteral("Artist/Album/Disc 2/three.mp3"), mp3::stream({}, 8000));
        music.write(QStringLiteral("Artist/Album/cover.jpg"), "not a song");
        music.write(QStringLiteral(".hidden/secret.mp3"), mp3::stream({}, 8000));
        // write returns the new file's path; section drops its last part, leaving the locked
        // folder's path.
        locked = music.write(QStringLiteral("locked/kept.mp3"), mp3::stream({}, 8000)).section('/', 0, -2);
        // An empty permission set removes every permission from the folder.
        QFile::setPermissions(locked, {});
        // up inside Album leads back to Artist, making a loop in the tree.
        ASSERT_TRUE(
            QFile::link(music.file(QStringLiteral("Artist")), music.file(QStringLiteral("Artist/Album/up"))));
    }
    void TearDown() override
    {
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QStringList scan(ScanDepth depth, QList<int>* reads = nullptr)
    {
        // Lives for the whole scan; the capabilities come back when scan returns.
        const PermissionsObeyed obeyed;
        // Returns the folders ScanFolder went through; reads is optional, and a null one drops the
        // counts.
        return MediaLibrary(db, depth).ScanFolder(music.path(), [&](int read) {
            if (reads)
                *reads << read;
        });
    }
    // The files listed, each as its folder beneath the music folder and its name, in name order.
    std::string listed(ScanDepth depth)
    {
        QStringList files;
        // Stripping the music folder's path leaves "/Artist/one.mp3" for one.mp3 under Artist.
        for (const MediaRecord& r : db.SelectFolderMedia(music.path(), depth))
            files << r.fDirectory.mid(music.path().size()) + QLatin1Char('/') + r.fFileName;
        files.sort();
        return files.join(QStringLiteral(", ")).toStdString();
    }
};

TEST_F(TreeScanTest, SubfoldersAreReadOnlyWithTheOptionOn)
{
    const std::string everything =
        "/Artist/Album/Disc 2/three.mp3, /Artist/Album/two.mp3, /Artist/one.mp3, /top.mp3";
    const QStringList folders = scan(ScanDepth::Subfolders);
    EXPECT_EQ(listed(ScanDepth::Subfolders), everything)
        << "the loop is read once, the locked and the hidden folders not at all, nor the cover";
    // The four folders are the music folder, Artist, Album and Disc 2: up, locked and .hidden add
    // none.
    EXPECT_EQ(folders.size(), 4) << folders.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(folders.value(0), music.path());
    EXPECT_EQ(db.SelectAllMedia().size(), 4u);

    const std::string top = "/top.mp3";
    // A TopFolder scan reads only the top folder, yet leaves the subfolders' records in place.
    scan(ScanDepth::TopFolder);
    EXPECT_EQ(listed(ScanDepth::TopFolder), top);
    EXPECT_EQ(listed(ScanDepth::Subfolders), everything) << "kept, as a former folder's records are";

    // A folder beneath that goes loses its records; so does one that became hidden.
    QDir(music.file(QStringLiteral("Artist/Album/Disc 2"))).removeRecursively();
    QDir(music.path()).rename(QStringLiteral("Artist"), QStringLiteral(".Artist"));
    scan(ScanDepth::Subfolders);
    // Only top.mp3 is left: Disc 2 is gone, and everything under .Artist is now hidden.
    EXPECT_EQ(listed(ScanDepth::Subfolders), top);
    EXPECT_EQ(db.SelectAllMedia().size(), 1u);
}

TEST_F(TreeScanTest, RescanReadsTheTagsOfNewFilesOnly)
{
    QList<int> reads;
    scan(ScanDepth::Subfolders, &reads);
    EXPECT_EQ(reads, (QList<int>{1, 2, 3, 4}));
    reads.clear();
    scan(ScanDepth::Subfolders, &reads);
    EXPECT_TRUE(reads.isEmpty()) << "nothing changed, nothing read";
    music.write(QStringLiteral("Artist/Album/Disc 2/four.mp3"), mp3::stream({}, 8000));
    scan(ScanDepth::Subfolders, &reads);
    // The count starts over with each scan, so one new file gives just {1}.
    EXPECT_EQ(reads, QList<int>{1});
    EXPECT_EQ(
        db.FindMedia(music.file(QStringLiteral("Artist/Album/Disc 2")), QStringLiteral("four.mp3")).size(),
        1u)
        << "the record keeps the file's own folder";
}

} // namespace
