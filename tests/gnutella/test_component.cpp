// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/connectionpoint.h"
#include "automation/enginecontract.h"
#include "engine/engineloader.h"
#include "support/testfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The engine library as the program loads it.
struct ComponentTest : ::testing::Test {
    // The root object the library's factory returns; the other objects are reached through it by
    // member id.
    std::shared_ptr<Dispatch> core;

    void SetUp() override
    {
        // A null result means the library did not load or gave no engine.
        core = LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY))();
        ASSERT_TRUE(core);
    }

    // Fetches a child object through a property call on the root object.
    std::shared_ptr<Dispatch> object(int dispId) { return core->call(dispId).toObject(); }

    // Runs the event loop in 20 ms slices until done() holds or five seconds pass. It returns
    // quietly on timeout, so each caller checks the condition again afterwards.
    static void waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

TEST_F(ComponentTest, VersionObjectsAndMembers)
{
    EXPECT_EQ(core->call(CoreMember::Version).toString(), QStringLiteral("1.0.2.6"));
    // Every listed member must give a non-null object, the Held ones included.
    for (int id : {CoreMember::NetworkObject, CoreMember::CacheObject, CoreMember::Held7,
                   CoreMember::PrefsObject, CoreMember::SearchObject, CoreMember::DownloadObject,
                   CoreMember::Held12, CoreMember::Held21, CoreMember::Held23})
        EXPECT_TRUE(object(id)) << id;
    // Two fetches must give the same pointer, not a new object each time.
    EXPECT_EQ(object(CoreMember::PrefsObject), object(CoreMember::PrefsObject)) << "one object each";
    EXPECT_NO_THROW(core->put(CoreMember::ClientName, QStringLiteral("Tavrin")));
    EXPECT_NO_THROW(object(CoreMember::PrefsObject)->put(PrefsMember::MaxKbpsDownloads, 1024.0f));
    Variant unused;
    // An id the root object does not have is refused as not found.
    EXPECT_EQ(core->invoke(99, DispatchMethod, {}, &unused).code, HResult::DISP_E_MEMBERNOTFOUND);
    // Version is read-only, so putting to it is refused in the same way.
    EXPECT_EQ(
        core->invoke(CoreMember::Version, DispatchPropertyPut, DispParams::positional({1}), nullptr).code,
        HResult::DISP_E_MEMBERNOTFOUND);
    // Member 18 called with one positional argument is refused for its argument count.
    EXPECT_EQ(core->invoke(18, DispatchMethod, DispParams::positional({1}), &unused).code,
              HResult::DISP_E_BADPARAMCOUNT);
}

TEST(EngineLibrary, MissingLibraryGivesNoEngine)
{
    // A missing library gives a null engine rather than an exception.
    EXPECT_EQ(LibraryEngineFactory(QStringLiteral("/nonexistent/libtavrin-gnutella.so"))(), nullptr);
}

TEST_F(ComponentTest, DisconnectCompletesLater)
{
    // With empty caches the engine would ask the public bootstrap hosts; tests never do.
    object(CoreMember::PrefsObject)->put(PrefsMember::Bootstrap, false);
    // Connect sets Connected at once; with no bootstrap and empty caches, no node actually
    // connects.
    EXPECT_FALSE(core->call(CoreMember::Connected).toBool());
    core->call(CoreMember::Connect);
    EXPECT_TRUE(core->call(CoreMember::Connected).toBool());
    EXPECT_EQ(object(CoreMember::NetworkObject)->call(NetworkMember::ConnectedNodes).toInt(), 0);
    core->call(CoreMember::Disconnect);
    // Disconnect only starts the goodbye, so Connected stays true until the event loop finishes
    // it.
    EXPECT_TRUE(core->call(CoreMember::Connected).toBool()) << "still saying goodbye";
    waitFor([&] { return !core->call(CoreMember::Connected).toBool(); });
    EXPECT_FALSE(core->call(CoreMember::Connected).toBool());
}

TEST_F(ComponentTest, NetworkTellsWhetherHostsOutsideCanConnect)
{
    const auto network = object(CoreMember::NetworkObject);
    // A node that does not listen counts as firewalled.
    EXPECT_TRUE(network->call(NetworkMember::Firewalled).toBool()) << "not listening";
    EXPECT_EQ(network->call(NetworkMember::ExternalAddress).toString(), QString());
    // A node on the loopback address is reached as it is; no router is asked.
    object(CoreMember::PrefsObject)->put(PrefsMember::ListenAddress, QStringLiteral("127.0.0.1:0"));
    EXPECT_FALSE(network->call(NetworkMember::Firewalled).toBool());
    EXPECT_EQ(network->call(NetworkMember::ExternalAddress).toString(), QString())
        << "no peer has named our address";
}

TEST_F(ComponentTest, HostCachesLoadAndSave)
{
    TestFolder folder;
    // The input mixes CRLF and LF, a blank line, padding spaces and a repeated host. The saved
    // list is trimmed, free of duplicates, CRLF-ended and in first-seen order.
    const QString path = folder.write(QStringLiteral("cache.net"),
                                      "10.0.0.1:6346\r\n\r\n  10.0.0.2:6346  \n10.0.0.1:6346\n");
    const auto cache = object(CoreMember::CacheObject);
    cache->call(CacheMember::LoadHosts, {path});
    const QString saved = folder.file(QStringLiteral("saved.net"));
    cache->call(CacheMember::SaveHosts, {saved});
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("10.0.0.1:6346\r\n10.0.0.2:6346\r\n"));
    // Loading a missing file is silent, but saving into a folder that does not exist throws.
    cache->call(CacheMember::LoadUltrapeers, {folder.file(QStringLiteral("missing.net"))});
    EXPECT_THROW(cache->call(CacheMember::SaveUltrapeers, {folder.file(QStringLiteral("no/folder/u.net"))}),
                 AutomationError);
}

TEST_F(ComponentTest, TheHostsKnownToTakeTlsAreKeptBesideTheHostsFile)
{
    TestFolder before;
    TestFolder after;
    // The TLS list is read from the folder of the hosts file, and the malformed line is dropped.
    before.write(QStringLiteral("tlscache.net"), "10.0.0.7:6346\r\njunk\r\n10.0.0.8:6348\r\n");
    const auto cache = object(CoreMember::CacheObject);
    cache->call(CacheMember::LoadHosts, {before.write(QStringLiteral("cache.net"), "10.0.0.1:6346\r\n")});
    // Saving the hosts list writes the TLS list next to the new hosts file as well.
    cache->call(CacheMember::SaveHosts, {after.file(QStringLiteral("cache.net"))});
    QFile kept(after.file(QStringLiteral("tlscache.net")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("10.0.0.7:6346\r\n10.0.0.8:6348\r\n"));
    // The other lists keep to their own files.
    TestFolder other;
    // Saving the ultrapeer list must not write a TLS file beside it.
    cache->call(CacheMember::SaveUltrapeers, {other.file(QStringLiteral("ultracache.net"))});
    EXPECT_FALSE(QFile::exists(other.file(QStringLiteral("tlscache.net"))));
}

TEST_F(ComponentTest, SearchesAndDownloadsKeepTheirState)
{
    const auto search = object(CoreMember::SearchObject);
    const auto download = object(CoreMember::DownloadObject);
    const int32_t first = search->call(SearchMember::Start, {QStringLiteral("artist song")}).toInt();
    const int32_t second = search->call(SearchMember::Start, {QStringLiteral("other")}).toInt();
    // Each search gets its own id.
    EXPECT_NE(first, second);
    EXPECT_NO_THROW(search->call(SearchMember::Stop, {first}));
    EXPECT_NO_THROW(search->call(SearchMember::Continue, {first}));
    // A search with no results has no result 1 to name.
    EXPECT_THROW(search->call(SearchMember::FileName, {first, 1}), AutomationError) << "no such result";
    search->call(SearchMember::End, {first});
    // After End the id is gone, so even Stop throws.
    EXPECT_THROW(search->call(SearchMember::Stop, {first}), AutomationError) << "ended";
    EXPECT_TRUE(download->call(DownloadMember::Ids).toIntArray().isEmpty());
    // An unknown download id throws instead of giving a default state.
    EXPECT_THROW(download->call(DownloadMember::State, {123}), AutomationError);
}

// A download by SHA-1 alone, as a magnet link starts one: the urn is checked and normalised, and
// the same file asked for twice keeps its one download.
TEST_F(ComponentTest, DownloadsBySha1Alone)
{
    TestFolder folders;
    const auto prefs = object(CoreMember::PrefsObject);
    // Both paths are set before a download starts, so it has somewhere to write.
    prefs->put(PrefsMember::PartialsPath, folders.path());
    prefs->put(PrefsMember::DownloadsPath, folders.path());
    const auto download = object(CoreMember::DownloadObject);
    const QString urn = QStringLiteral("urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5");
    // The urn is passed in lower case; the engine stores it in upper case, as the next check
    // shows.
    const int32_t id =
        download->call(DownloadMember::StartByUrn, {urn.toLower(), QStringLiteral("Band - Song.mp3"), 1000})
            .toInt();
    EXPECT_EQ(download->call(DownloadMember::Sha1Urn, {id}).toString(), urn);
    EXPECT_EQ(download->call(DownloadMember::Size, {id}).toInt(), 1000);
    EXPECT_EQ(download->call(DownloadMember::FileName, {id}).toString(), QStringLiteral("Band - Song.mp3"));
    // Asking for the same SHA-1 again returns the existing id and leaves the first name and size
    // in place.
    EXPECT_EQ(download->call(DownloadMember::StartByUrn, {urn, QStringLiteral("other.mp3"), 0}).toInt(), id);
    EXPECT_EQ(download->call(DownloadMember::Ids).toIntArray(), QList<int32_t>{id});
    // One base32 character short, one too many, a urn that is not SHA-1, and an empty string must
    // all throw.
    for (const char* bad :
         {"urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE", "urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE1",
          "urn:btih:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5", ""})
        EXPECT_THROW(download->call(DownloadMember::StartByUrn,
                                    {QString::fromLatin1(bad), QStringLiteral("x.mp3"), 5}),
                     AutomationError)
            << bad;
    // No such download, no SHA-1.
    EXPECT_THROW(download->call(DownloadMember::Sha1Urn, {id + 1000}), AutomationError);
}

// A download into a folder under the downloads folder keeps its folder across a restart: the
// engine lists it again from the state file with the same folder, and its name without one.
TEST_F(ComponentTest, AKeptDownloadKeepsItsFolder)
{
    TestFolder partials;
    TestFolder music;
    // A saved state with a single download, id 5, kept under the folder Band/Album.
    partials.write(QStringLiteral("tavrin-downloads.json"),
                   R"({"version":1,"downloads":[{"id":5,"name":"03 - Song.mp3","size":1000,"state":2,)"
                   R"("partial":"5 - 03 - Song.mp3","folder":"Band/Album"}]})");
    const auto prefs = object(CoreMember::PrefsObject);
    prefs->put(PrefsMember::DownloadsPath, music.path());
    prefs->put(PrefsMember::PartialsPath, partials.path());
    const auto download = object(CoreMember::DownloadObject);
    // The state file is read only after both paths are set, and not at once, hence the wait.
    waitFor([&] { return download->call(DownloadMember::Ids).toIntArray().contains(5); });
    ASSERT_EQ(download->call(DownloadMember::Ids).toIntArray(), QList<int32_t>{5});
    EXPECT_EQ(download->call(DownloadMember::Folder, {5}).toString(), QStringLiteral("Band/Album"));
    EXPECT_EQ(download->call(DownloadMember::FileName, {5}).toString(), QStringLiteral("03 - Song.mp3"));
    const int32_t plain =
        download
            ->call(DownloadMember::StartByUrn,
                   {QStringLiteral("urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5"), QStringLiteral("x.mp3"), 10})
            .toInt();
    // A download started without a folder reports an empty one.
    EXPECT_EQ(download->call(DownloadMember::Folder, {plain}).toString(), QString())
        << "a plain download has none";
    // The Band folder is created only when a finished file is moved into it.
    EXPECT_FALSE(QDir(music.file(QStringLiteral("Band"))).exists()) << "no folder before a file lands in it";
}

} // namespace
