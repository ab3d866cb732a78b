// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/librarylookup.h"
#include "musicviewfixture.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

namespace {

// Computes the expected "urn:sha1:" text for a file: the SHA-1 of all its bytes in base32, or an
// empty string when the file cannot be opened.
QString urnOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    // Base32 written out here, independently of the program's writer.
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString text = QStringLiteral("urn:sha1:");
    // The 160 bits split into 32 groups of five with none left over, so no padding is written.
    for (int bit = 0; bit < 160; bit += 5) {
        int value = 0;
        for (int b = bit; b < bit + 5; ++b)
            value = (value << 1) | ((uchar(digest[b / 8]) >> (7 - b % 8)) & 1);
        text += QLatin1Char(alphabet[value]);
    }
    return text;
}

// Fixture that opens the view on the music folder and reads hashes back from the database and from
// the list.
struct LibraryHashTest : ::testing::Test, MusicViewFixture {
    void SetUp() override { OpenView(); }

    void waitForHashes()
    {
        // Waits up to 20 seconds for the hasher to run out of work.
        waitUntil([this] { return view->hasher().Idle(); }, 20000);
    }

    QString storedSha1(const char* name)
    {
        // Returns the hash stored in the first record for the file, or an empty string when there
        // is no record.
        const auto found = view->database().FindMedia(music.path(), QString::fromLatin1(name));
        return found.empty() ? QString() : found.front().fSha1;
    }
    QString listedSha1(const char* name)
    {
        // Returns the hash shown on the file's row in the list, or an empty string.
        for (int row = 0; row < view->model().rowCount(); ++row)
            if (view->model().at(row).fileName == QLatin1String(name))
                return view->model().at(row).sha1;
        return {};
    }
};

TEST_F(LibraryHashTest, ScannedFilesAreHashedIntoTheLibraryAndTheList)
{
    waitForHashes();
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) {
        const QString expected = urnOf(music.file(QString::fromLatin1(name)));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(storedSha1(name), expected) << name;
        EXPECT_EQ(listedSha1(name), expected) << name;
    }
    // Kept across a reopening of the library.
    view = std::make_unique<TfraMedia>(host, std::make_unique<RecorderPlayer>());
    view->Initialize();
    view->SetMusicFolder(music.path());
    EXPECT_EQ(listedSha1("2.mp3"), urnOf(music.file(QStringLiteral("2.mp3"))));
}

TEST_F(LibraryHashTest, ChangedFilesAreHashedAgainAtTheNextScan)
{
    waitForHashes();
    const QString before = storedSha1("1.mp3");
    // Same size, other bytes, a later time: only the time tells the change.
    QByteArray bytes = tagged("Alpha", "Art", "Alb");
    // XOR with 0x55 flips four bits of the last byte, so the content differs at the same length.
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x55);
    music.write(QStringLiteral("1.mp3"), bytes);
    QFile file(music.file(QStringLiteral("1.mp3")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    // A new file is added too, so the refresh hashes one changed file and one new file, while
    // 3.mp3 keeps its hash.
    music.write(QStringLiteral("4.mp3"), tagged("Delta", "Band", "Alb"));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    waitForHashes();
    EXPECT_NE(storedSha1("1.mp3"), before);
    EXPECT_EQ(storedSha1("1.mp3"), urnOf(music.file(QStringLiteral("1.mp3"))));
    EXPECT_EQ(storedSha1("4.mp3"), urnOf(music.file(QStringLiteral("4.mp3"))));
    EXPECT_EQ(storedSha1("3.mp3"), urnOf(music.file(QStringLiteral("3.mp3"))));
}

// A hashed file is shown on the row it was given, or found by its folder and name when its row
// moved since; another folder's file of the same name is not taken for it.
TEST_F(LibraryHashTest, HashesFindTheirRowsWhereverTheyMoved)
{
    waitForHashes();
    const int rows = view->model().rowCount();
    int row = -1;
    for (int at = 0; at < rows; ++at)
        if (view->model().at(at).fileName == QLatin1String("2.mp3"))
            row = at;
    ASSERT_GE(row, 0);
    // Each case gives a row hint and a folder. With the music folder, any hint finds 2.mp3's row,
    // even one out of range. A file of another folder is never shown, even when its hint points at
    // that row.
    const struct {
        int hint;
        const char* folder; // the music folder when none
        bool shown;
    } cases[] = {{row, nullptr, true},
                 {(row + 1) % rows, nullptr, true},
                 {-1, nullptr, true},
                 {rows + 5, nullptr, true},
                 {row, "/elsewhere", false},
                 {(row + 1) % rows, "/elsewhere", false}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case gets its own urn, so a hash left from an earlier case cannot make a check
        // pass.
        const QString urn = QStringLiteral("urn:sha1:CASE%1").arg(i);
        const QString folder = cases[i].folder ? QString::fromLatin1(cases[i].folder) : music.path();
        view->ShowHashes({{folder, QStringLiteral("2.mp3"), urn, 0, 0, cases[i].hint}});
        EXPECT_EQ(listedSha1("2.mp3") == urn, cases[i].shown) << i;
    }
}

// count files of size bytes in folder, none hashed yet.
std::vector<HashJob> unhashedFiles(TestFolder& folder, int count, int size)
{
    // Each file is filled with byte i so that contents differ; an empty hash and zero size and
    // time mark a job unhashed.
    std::vector<HashJob> jobs;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.bin").arg(i);
        folder.write(name, QByteArray(size, char(i)));
        jobs.push_back({folder.path(), name, QString(), 0, 0});
    }
    return jobs;
}

TEST(LibraryHasher, PausedItStartsNoFileUntilResumed)
{
    TestFolder music;
    const std::vector<HashJob> jobs = unhashedFiles(music, 5, 1000);
    LibraryHasher hasher;
    size_t delivered = 0;
    QObject::connect(&hasher, &LibraryHasher::Hashed,
                     [&](const std::vector<HashedFile>& files) { delivered += files.size(); });
    hasher.SetPaused(true);
    hasher.Hash(jobs);
    // The predicate is never true, so this is simply a 300 ms pause.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(delivered, 0u);
    EXPECT_FALSE(hasher.Idle());
    hasher.SetPaused(false);
    waitUntil([&] { return hasher.Idle(); });
    // All five files arrive after resuming.
    EXPECT_EQ(delivered, 5u);
}

TEST(LibraryHasher, FilesOfTwoFoldersComeBackWithTheirOwnFolder)
{
    // The files take turns between two folders; one of them is hashed already and unchanged.
    TestFolder first;
    TestFolder second;
    std::vector<HashJob> jobs;
    // hint i lets each result be matched back to its job.
    for (int i = 0; i < 6; ++i) {
        TestFolder& folder = i % 2 == 0 ? first : second;
        const QString name = QStringLiteral("%1.bin").arg(i);
        folder.write(name, QByteArray(100 + i, char(i)));
        jobs.push_back({folder.path(), name, QString(), 0, 0, i});
    }
    // jobs[4] gets its file's size, time and a hash, so it counts as unchanged and is not hashed;
    // that is why 4 is missing from the expected map.
    const QFileInfo known(first.file(QStringLiteral("4.bin")));
    jobs[4].sha1 = QStringLiteral("urn:sha1:KNOWN");
    jobs[4].hashedSize = known.size();
    jobs[4].hashedTime = known.lastModified().toSecsSinceEpoch();
    // The same files handed as a long list hands them, folder by folder.
    std::vector<FolderFiles> grouped;
    // Since the folders alternate, every job opens a new group, giving six groups of one file
    // each.
    for (const HashJob& job : jobs) {
        if (grouped.empty() || grouped.back().folder != job.folder)
            grouped.push_back({job.folder, {}, {}});
        // add takes the name together with the stored size, time, hint and whether a hash is
        // known.
        grouped.back().add(job.fileName, {job.hashedSize, job.hashedTime, job.hint, !job.sha1.isEmpty()});
    }
    for (const bool byFolder : {false, true}) {
        LibraryHasher hasher;
        std::map<int, QString> paths;
        QObject::connect(&hasher, &LibraryHasher::Hashed, [&](const std::vector<HashedFile>& files) {
            for (const HashedFile& file : files) {
                // The path is built from the folder given in the result, so a file reported under
                // the wrong folder fails the hash check.
                paths[file.hint] = file.folder + QLatin1Char('/') + file.fileName;
                EXPECT_EQ(file.sha1, urnOf(paths[file.hint]));
            }
        });
        if (byFolder)
            hasher.Hash(grouped);
        else
            hasher.Hash(jobs);
        waitUntil([&] { return hasher.Idle(); });
        std::map<int, QString> expected;
        for (int i : {0, 1, 2, 3, 5})
            expected[i] = jobs[size_t(i)].folder + QLatin1Char('/') + jobs[size_t(i)].fileName;
        // Both ways of handing over the files must give the same five results.
        EXPECT_EQ(paths, expected) << "folder by folder " << byFolder;
    }
}

TEST(LibraryHasher, ANewListReplacesTheFilesWaitingAndAddedOnesFollowIt)
{
    TestFolder music;
    const auto jobs = [&](std::initializer_list<const char*> names) {
        std::vector<HashJob> list;
        for (const char* name : names) {
            music.write(QString::fromLatin1(name), QByteArray(name));
            list.push_back({music.path(), QString::fromLatin1(name), QString(), 0, 0});
        }
        return list;
    };
    LibraryHasher hasher;
    QStringList hashed;
    QObject::connect(&hasher, &LibraryHasher::Hashed, [&](const std::vector<HashedFile>& files) {
        for (const HashedFile& file : files)
            hashed << file.fileName;
    });
    // Paused, so no file starts while the lists are changed.
    hasher.SetPaused(true);
    hasher.Hash(jobs({"a", "b", "c"}));
    hasher.Add(jobs({"d"}).front());
    // This new list drops a, b, c and the added d; g, added after it, follows e and f.
    hasher.Hash(jobs({"e", "f"}));
    hasher.Add(jobs({"g"}).front());
    hasher.SetPaused(false);
    waitUntil([&] { return hasher.Idle(); });
    EXPECT_EQ(hashed, (QStringList{"e", "f", "g"}));
    hashed.clear();
    hasher.Hash(jobs({"h", "i"}));
    waitUntil([&] { return hasher.Idle(); });
    EXPECT_EQ(hashed, (QStringList{"h", "i"})) << "a list after the last one ran out";
}

TEST(LibraryHasher, StopsWithWorkWaitingAndDeliversNothingAfter)
{
    TestFolder music;
    // Fifty files of 200000 bytes keep the hasher busy when the stop comes.
    const std::vector<HashJob> jobs = unhashedFiles(music, 50, 200000);
    int delivered = 0;
    {
        LibraryHasher hasher;
        QObject::connect(&hasher, &LibraryHasher::Hashed,
                         [&](const std::vector<HashedFile>& files) { delivered += int(files.size()); });
        hasher.Hash(jobs);
        hasher.Stop();
        EXPECT_LE(delivered, 50);
    }
    const int atStop = delivered;
    // Results still queued for delivery would arrive here, after the hasher was destroyed at the
    // end of the block.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, atStop) << "results posted before the stop went with the hasher";
}

// A folder of count files and a library of them, none hashed yet.
struct HashedLibrary {
    // Members are built in order: the files and jobs first, then the data folder and the library
    // path inside it.
    TestFolder music;
    std::vector<HashJob> jobs;
    TestFolder data;
    QString path = data.file(QStringLiteral("MyMedia.edb"));
    TMyMediaDB db;

    // Each file gets a record titled by its name and holding no hash.
    explicit HashedLibrary(int count) : jobs(unhashedFiles(music, count, 3000))
    {
        db.OpenDatabase(path);
        for (const HashJob& job : jobs) {
            MediaRecord record;
            record.fDirectory = job.folder;
            record.fFileName = job.fileName;
            record.fTitle = job.fileName;
            db.AppendMedia(record);
        }
    }

    // The SHA-1s stored, by file name; files without one are left out.
    std::map<QString, QString> stored()
    {
        std::map<QString, QString> hashes;
        for (const MediaRecord& r : db.SelectFolderMedia(music.path()))
            if (!r.fSha1.isEmpty())
                hashes[r.fFileName] = r.fSha1;
        return hashes;
    }

    void expectEveryFileHashed()
    {
        const auto hashes = stored();
        // Every file must have a hash, and each hash must match the file's bytes.
        EXPECT_EQ(hashes.size(), jobs.size());
        for (const auto& [name, sha1] : hashes)
            EXPECT_EQ(sha1, urnOf(music.file(name))) << qPrintable(name);
    }
};

TEST(LibraryHasher, StoresEachBatchOnItsOwnConnectionBeforeSendingIt)
{
    HashedLibrary library(60);
    LibraryHasher hasher;
    hasher.SetLibrary(library.path);
    size_t missing = 0;
    size_t delivered = 0;
    QObject::connect(&hasher, &LibraryHasher::Hashed, [&](const std::vector<HashedFile>& files) {
        // The library is read at each delivery, so a file missing from it was sent before it was
        // stored.
        const auto stored = library.stored();
        for (const HashedFile& file : files)
            missing += stored.count(file.fileName) == 0 ? 1 : 0;
        delivered += files.size();
    });
    hasher.Hash(library.jobs);
    waitUntil([&] { return hasher.Idle(); });
    EXPECT_EQ(delivered, library.jobs.size());
    EXPECT_EQ(missing, 0u) << "a batch arrived before it was stored";
    library.expectEveryFileHashed();
}

TEST(LibraryHasher, WaitsForTheWindowsWritesAndStoresAfterThem)
{
    // The window's connection holds the library for writing (a scan, an edit) while files are
    // hashed: both the window's changes and the hashes are kept.
    HashedLibrary library(30);
    LibraryHasher hasher;
    hasher.SetLibrary(library.path);
    // BeginBatch holds the window's write open while the hasher starts.
    library.db.BeginBatch();
    hasher.Hash(library.jobs);
    // A 400 ms pause during which the hasher cannot store.
    waitUntil([] { return false; }, 400);
    EXPECT_FALSE(hasher.Idle()) << "the hashes were not held back by the open write";
    const QString folder = library.music.path();
    MediaRecord added;
    added.fDirectory = folder;
    added.fFileName = QStringLiteral("new.bin");
    library.db.AppendMedia(added);
    // A record is added and another edited within the held write; both must survive the hasher's
    // later stores.
    library.db.UpdateMediaDetails(folder, QStringLiteral("0.bin"), QStringLiteral("Edited"), QString(),
                                  QString(), QString(), QString());
    library.db.EndBatch();
    waitUntil([&] { return hasher.Idle(); });
    library.expectEveryFileHashed();
    EXPECT_EQ(library.db.FindMedia(folder, QStringLiteral("new.bin")).size(), 1u);
    const auto edited = library.db.FindMedia(folder, QStringLiteral("0.bin"));
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited.front().fTitle, QStringLiteral("Edited"));
}

TEST(LibraryHasher, StoppedWhileItWaitsToStoreItKeepsNoHash)
{
    // The program closes while a batch waits for the library: the stop does not wait for the
    // writer, nothing of the batch is stored, and the next start hashes the files again.
    HashedLibrary library(20);
    sqlite3* writer = nullptr;
    // A second SQLite connection; BEGIN IMMEDIATE takes the write lock at once, so the hasher
    // cannot store.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(library.path).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LibraryHasher hasher;
        hasher.SetLibrary(library.path);
        hasher.Hash(library.jobs);
        waitUntil([] { return false; }, 400);
        // Stop is called while the batch waits for that lock; the end of the block destroys the
        // hasher.
        hasher.Stop();
    }
    // Rolling back frees the lock; nothing of the stopped batch was stored.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_TRUE(library.stored().empty());

    // A new hasher given the same jobs stores every hash.
    LibraryHasher next;
    next.SetLibrary(library.path);
    next.Hash(library.jobs);
    waitUntil([&] { return next.Idle(); });
    library.expectEveryFileHashed();
}

TEST_F(LibraryHashTest, AScanAndAnEditDuringHashingAreKeptWithEveryHash)
{
    // Enough files that hashing still runs when the folder is scanned again and a record edited.
    for (int i = 0; i < 40; ++i)
        music.write(QStringLiteral("big%1.mp3").arg(i),
                    tagged("Big", "Art", "Alb") + QByteArray(400000, char(i)));
    // Forty files of about 400 KB keep hashing going through the second refresh and the edit.
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    music.write(QStringLiteral("4.mp3"), tagged("Delta", "Band", "Alb"));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    view->database().UpdateMediaDetails(music.path(), QStringLiteral("1.mp3"), QStringLiteral("Edited"),
                                        QStringLiteral("Art"), QStringLiteral("Alb"), QString(), QString());
    waitForHashes();
    const QStringList names = QDir(music.path()).entryList(QDir::Files);
    // The fixture's 3 files, the 40 large ones and 4.mp3.
    ASSERT_EQ(names.size(), 44);
    for (const QString& name : names)
        EXPECT_EQ(storedSha1(qPrintable(name)), urnOf(music.file(name))) << qPrintable(name);
    const auto edited = view->database().FindMedia(music.path(), QStringLiteral("1.mp3"));
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited.front().fTitle, QStringLiteral("Edited"));
}

} // namespace

namespace {

TEST_F(LibraryHashTest, LookupFindsFilesBySha1OrByArtistAndTitle)
{
    waitForHashes();
    // Built on the list model, so it follows the list as it changes.
    const LibraryLookup lookup(view->model());
    const QString urn = urnOf(music.file(QStringLiteral("2.mp3")));
    struct Case {
        QString sha1;
        const char* artist;
        const char* title;
        bool found;
    };
    // A hash matches in any letter case and is enough without artist or title, even with wrong
    // ones. Without a hash, artist and title must both be given and match, ignoring only the case
    // of A to Z. The third case is a well-formed urn of none of the files.
    const Case cases[] = {
        {urn, "", "", true},
        {urn.toLower(), "Nobody", "Nothing", true},
        {QStringLiteral("urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5"), "", "", false},
        {QString(), "art", "ALPHA", true},   // letters A to Z in either case
        {QString(), "Art", "Alpha ", false}, // otherwise exactly
        {QString(), "Band", "Alpha", false},
        {QString(), "", "Alpha", false},
        {QString(), "Art", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup.Contains(c.sha1, QLatin1String(c.artist), QLatin1String(c.title)), c.found)
            << qPrintable(c.sha1) << " " << c.artist << " / " << c.title;

    // It follows the list: a file added later is found, one deleted is not.
    music.write(QStringLiteral("4.mp3"), tagged("Delta", "Band", "Alb"));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    EXPECT_TRUE(lookup.Contains(QString(), QStringLiteral("Band"), QStringLiteral("Delta")));
    QFile::remove(music.file(QStringLiteral("2.mp3")));
    view->ToolCommand(commandNumber(MediaCommand::Refresh));
    // Once 2.mp3 is removed and the list refreshed, its hash is no longer found.
    EXPECT_FALSE(lookup.Contains(urn, QString(), QString()));
}

} // namespace
