// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/enginecontract.h"
#include "support/mainwindowfixture.h"

#include <QAction>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// With AutoConnect on, starting the engine ends in the connect call, which is recorded as Core#3.
struct LifecycleTest : MainWindowFixture {
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        options->AutoConnect = true;
    }

    // Gives a file under the app folder's Data directory in double quotes, which is how the
    // recorded Cache calls carry their path arguments.
    QString quoted(const char* name) const
    {
        return QLatin1Char('"') + appFolder.path() + QStringLiteral("/Data/") +
               QLatin1String(name) + QLatin1Char('"');
    }

    // The calls in expected, in this order, appear among the engine's calls.
    void expectInOrder(const QStringList& expected)
    {
        // Each search starts just past the previous match, so the expected calls must occur in
        // this order, while other calls may lie between them. For calls B, A, B and expected A, B:
        // A is found at 1, then B is sought from 2 and found at 2.
        qsizetype at = 0;
        for (const QString& call : expected) {
            at = engine.calls.indexOf(call, at);
            ASSERT_GE(at, 0) << call.toStdString() << " missing or out of order in\n"
                             << engine.calls.join(QLatin1Char('\n')).toStdString();
            ++at;
        }
    }
};

// Engine calls are recorded as interface#DispID with their value or arguments attached; the
// download limit set here reaches the engine as Prefs#49=48.
TEST_F(LifecycleTest, StartHandsOverIdentityPreferencesAndCachesThenConnects)
{
    options->MaxKbpsDownloads = 48;
    // The timer's handler is called directly, so the whole start runs at once.
    window->tmrInitGnucDNATimer();
    expectInOrder({"Core#18", "Core#9", "Core#5", "Core#6", "Core#7", "Core#10", "Core#11",
                   "Core#12", "Core#21", "Core#23", "Core#16=\"Tavrin\"", "Core#17=\"1.0.0\"",
                   "Core#22=\"TVRN\"", "Prefs#29=4", "Prefs#30=6",
                   "Cache#1(" + quoted("cache.net") + ")", "Cache#2(" + quoted("ultracache.net") + ")",
                   "Cache#3(" + quoted("webcache.net") + ")",
                   "Prefs#33=\"" + appFolder.path() + "/My Music\"",
                   "Prefs#62=\"" + appFolder.path() + "/Partials\"", "Prefs#45=30", "Prefs#49=48",
                   "Download#16", "Download#1", "Prefs#114=false", "Core#8", "Core#3"});
    // Each of the three event sinks is advised exactly once.
    EXPECT_EQ(engine.Network->adviseCount(), 1);
    EXPECT_EQ(engine.Search->adviseCount(), 1);
    EXPECT_EQ(engine.Download->adviseCount(), 1);
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Connecting..."));
    EXPECT_FALSE(menuItem("mnuFileConnect")->isEnabled());
    EXPECT_TRUE(QFile::exists(appFolder.file(QStringLiteral("Data/webcache.net"))));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A wish that is still searching is written before the window is rebuilt, so the new window starts
// with it.
TEST_F(LifecycleTest, WishesLeftActiveLastTimeMakeTheNodeSayItRequeriesBeforeItConnects)
{
    // A song wish still searching, as the last session left the wishlist.
    appFolder.write(QStringLiteral("Data/wishlist.dat"),
                    "wish\t2\t0\tGlass%20Arcade\tLow%20Tide\t0\t0\t1\t0\t0\t0\t\t\t\n");
    window.reset();
    window = std::make_unique<TfrmMain>(appFolder.path(), *options, ProductKey, engine.factory(),
                                        std::make_unique<RecorderPlayer>());
    window->tmrInitGnucDNATimer();
    expectInOrder({"Prefs#114=true", "Core#3"});
}

// Without AutoConnect, no connect call is made until the menu item is clicked.
TEST_F(LifecycleTest, WithoutAutoConnectTheMenuItemBecomesUsable)
{
    options->AutoConnect = false;
    window->tmrInitGnucDNATimer();
    EXPECT_TRUE(menuItem("mnuFileConnect")->isEnabled());
    EXPECT_EQ(menuItem("mnuFileConnect")->text(), QStringLiteral("&Connect"));
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Not Connected"));
    EXPECT_FALSE(engine.calls.contains(QStringLiteral("Core#3")));

    window->mnuFileConnectClick();
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("Core#3")));
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Connecting..."));
}

TEST_F(LifecycleTest, MissingOrOldEngineEndsTheProgramWithTheWarning)
{
    // Each case gets its own engine, dialog recorder and window. A refused start shows one
    // warning, requests exit, emits Closed once and never reaches Core#9.
    const auto refused = [&](const std::function<void(ScriptedEngine&)>& setUp) {
        ScriptedEngine other;
        setUp(other);
        RecordingDialogs recorder;
        TfrmMain main(appFolder.path(), *options, ProductKey, other.factory(),
                      std::make_unique<RecorderPlayer>());
        QSignalSpy closed(&main, &TfrmMain::Closed);
        main.tmrInitGnucDNATimer();
        EXPECT_EQ(recorder.shown,
                  QStringList{QStringLiteral("warning|Warning|Some software components are "
                                             "missing or corrupt. Please reinstall Tavrin.")});
        EXPECT_TRUE(main.exitSequence().ExitRequested());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(other.calls.contains(QStringLiteral("Core#9")));
    };
    refused([](ScriptedEngine& e) { e.missing = true; });
    refused([](ScriptedEngine& e) { e.version = QStringLiteral("1.0.2.5"); });
    refused([](ScriptedEngine& e) { e.version = QStringLiteral("2.0"); });
    refused([](ScriptedEngine& e) { e.version = QStringLiteral("1.0.x"); });
    // A failing first core call is refused in the same way as a missing engine.
    refused([](ScriptedEngine& e) { e.failing.insert(QStringLiteral("Core#18")); });
}

// An engine that gives Prefs but no Cache fails to start; the window's destruction then calls
// nothing the engine never gave.
TEST_F(LifecycleTest, AnEngineWithoutSomeSubObjectsIsStoppedWithoutCallingThem)
{
    // An empty reply to one of these core calls stands for a sub-object the engine did not give.
    for (const char* missing : {"Core#5", "Core#6", "Core#10", "Core#11"}) {
        ScriptedEngine other;
        other.replies[QString::fromLatin1(missing)] = Variant();
        RecordingDialogs recorder;
        auto main = std::make_unique<TfrmMain>(appFolder.path(), *options, ProductKey, other.factory(),
                                               std::make_unique<RecorderPlayer>());
        main->tmrInitGnucDNATimer();
        EXPECT_TRUE(main->exitSequence().ExitRequested()) << missing;
        // Clearing the calls first leaves only the calls made during destruction to be checked.
        other.calls.clear();
        main.reset();
        EXPECT_TRUE(other.callsStartingWith(QStringLiteral("Cache#")).isEmpty()) << missing;
    }
}

TEST_F(LifecycleTest, NodeReportsSetTheConnectionState)
{
    window->tmrInitGnucDNATimer();
    // Seven nodes show Turbo Connected; six, three and even zero show Connected once the network
    // is up.
    const std::pair<int, const char*> reports[] = {
        {6, " Connected"}, {7, " Turbo Connected"}, {3, " Connected"}, {0, " Connected"}};
    for (const auto& [nodes, text] : reports) {
        engine.nodes = nodes;
        // The node count comes from engine.nodes, not from the event's argument of 42.
        EXPECT_TRUE(engine.Network->raise(NetworkEvent::OnChange, {42}).succeeded());
        EXPECT_EQ(window->StatusText(0), QString::fromLatin1(text)) << nodes;
    }
    EXPECT_TRUE(window->NetworkUp());
    EXPECT_EQ(menuItem("mnuFileConnect")->text(), QStringLiteral("&Disconnect"));
    EXPECT_TRUE(menuItem("mnuFileConnect")->isEnabled());
}

TEST_F(LifecycleTest, TheConnectionPanelTellsWhetherHostsOutsideCanConnect)
{
    window->tmrInitGnucDNATimer();
    engine.nodes = 2;
    struct Case {
        bool firewalled;
        const char* address;
        const char* proxies;
        const char* tip;
    };
    // Proxies given one per line are shown comma separated, an empty address adds no line, and a
    // host that is not firewalled shows no proxies.
    const Case cases[] = {
        {true, "", "",
         "Firewalled: hosts outside cannot connect to Tavrin; they get its files through pushes"},
        {true, "81.2.3.4:6346", "",
         "Firewalled: hosts outside cannot connect to Tavrin; they get its files through pushes\n"
         "Outside address: 81.2.3.4:6346"},
        {true, "", "5.6.7.8:6346\n9.8.7.6:6348",
         "Firewalled: hosts outside cannot connect to Tavrin; they get its files through pushes\n"
         "Push proxies: 5.6.7.8:6346, 9.8.7.6:6348"},
        {false, "81.2.3.4:40001", "5.6.7.8:6346",
         "Not firewalled: hosts outside can connect to Tavrin\nOutside address: 81.2.3.4:40001"},
    };
    for (const Case& c : cases) {
        // Each case replaces the three network replies before the change event is raised, so the
        // tooltip is rebuilt from them.
        engine.replies.insert(QStringLiteral("Network#100"), Variant(c.firewalled));
        engine.replies.insert(QStringLiteral("Network#101"), Variant(QString::fromLatin1(c.address)));
        engine.replies.insert(QStringLiteral("Network#102"), Variant(QString::fromLatin1(c.proxies)));
        EXPECT_TRUE(engine.Network->raise(NetworkEvent::OnChange, {0}).succeeded());
        EXPECT_EQ(window->StatusToolTip(0), QString::fromLatin1(c.tip));
        // The panel's own texts stay as they are.
        EXPECT_EQ(window->StatusText(0), QStringLiteral(" Connected"));
    }
}

TEST_F(LifecycleTest, DisconnectWaitsForTheEngine)
{
    window->tmrInitGnucDNATimer();
    engine.nodes = 2;
    engine.Network->raise(NetworkEvent::OnChange, {1});
    // With the network up, the menu item disconnects by calling Core#4.
    window->mnuFileConnectClick();
    EXPECT_TRUE(engine.calls.contains(QStringLiteral("Core#4")));
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Disconnecting..."));
    EXPECT_TRUE(window->Disconnecting());
    // Each tick of the disconnect timer asks the engine; while it is still connected, nothing
    // changes.
    window->tmrDisconnectTimer();
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Disconnecting..."));

    // Only once the engine reports itself disconnected does a tick end the disconnect and
    // re-enable Connect.
    engine.connected = false;
    window->tmrDisconnectTimer();
    EXPECT_FALSE(window->Disconnecting());
    EXPECT_FALSE(window->NetworkUp());
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Not Connected"));
    EXPECT_EQ(menuItem("mnuFileConnect")->text(), QStringLiteral("&Connect"));
    EXPECT_TRUE(menuItem("mnuFileConnect")->isEnabled());
}

TEST_F(LifecycleTest, ExitWhileConnectedPausesDisconnectsThenCloses)
{
    window->show();
    window->tmrInitGnucDNATimer();
    // Download#1 replies with the ids of the engine's downloads, here 3 and 4.
    engine.replies[QStringLiteral("Download#1")] = QList<int32_t>{3, 4};
    QSignalSpy closed(window.get(), &TfrmMain::Closed);
    engine.calls.clear();
    // Exit while connected first calls Core#8, lists the downloads, pauses each one through
    // Download#18 and then disconnects; the window closes only after a timer tick finds the engine
    // disconnected.
    window->mnuFileExitClick();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(window->exitSequence().ExitAfterDisconnect());
    expectInOrder({"Core#8", "Download#1", "Download#18(3)", "Download#18(4)", "Core#4"});
    EXPECT_EQ(window->StatusText(0), QStringLiteral(" Disconnecting..."));

    window->tmrDisconnectTimer();
    EXPECT_EQ(closed.count(), 0);
    engine.connected = false;
    window->tmrDisconnectTimer();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(LifecycleTest, EngineDownloadsAreListedAndResumed)
{
    // Id 7 gets four reads. The failing first read of id 8 ends the listing, so id 9 is never
    // read, yet the connect still follows.
    engine.replies[QStringLiteral("Download#1")] = QList<int32_t>{7, 8, 9};
    engine.failing.insert(QStringLiteral("Download#4(8)"));
    window->tmrInitGnucDNATimer();
    expectInOrder({"Download#16", "Download#1", "Download#4(7)", "Download#6(7)", "Download#5(7)",
                   "Download#17(7)", "Download#4(8)", "Core#3"});
    EXPECT_FALSE(engine.calls.contains(QStringLiteral("Download#4(9)")))
        << "an engine error ends the listing";
}

TEST_F(LifecycleTest, EventsAreReadInTheirOrder)
{
    window->tmrInitGnucDNATimer();
    engine.calls.clear();
    // A search result reads a long run of Search properties, while an update reads only 13 and
    // 101.
    engine.Search->raise(SearchEvent::OnResult, {5, 9});
    engine.Search->raise(SearchEvent::OnUpdate, {5, 9});
    // The download's state is read first, and the reads that follow differ by state: Receiving
    // reads 5, 14, 13, 7 and 11, while Complete reads 4, 6 and 105 and then calls Download#16.
    engine.replies[QStringLiteral("Download#2(4)")] = int32_t(DownloadState::Receiving);
    engine.Download->raise(DownloadEvent::OnUpdate, {4});
    engine.replies[QStringLiteral("Download#2(4)")] = int32_t(DownloadState::Complete);
    engine.Download->raise(DownloadEvent::OnUpdate, {4});
    // The whole list is compared, so any extra, missing or reordered read fails.
    EXPECT_EQ(engine.calls,
              (QStringList{"Search#10(5,9)", "Search#11(5,9)", "Search#13(5,9)", "Search#100(5,9)",
                           "Search#101(5,9)", "Search#102(5,9)", "Search#103(5,9)", "Search#105(5,9)",
                           "Search#106(5,9)", "Search#107(5,9)", "Search#108(5,9)",
                           "Search#110(5,9)", "Search#111(5,9)", "Search#112(5,9)", "Search#13(5,9)",
                           "Search#101(5,9)",
                           "Download#2(4)", "Download#5(4)", "Download#14(4)", "Download#13(4)",
                           "Download#7(4)", "Download#11(4)", "Download#2(4)", "Download#4(4)",
                           "Download#6(4)", "Download#105(4)", "Download#16"}));
}

TEST_F(LifecycleTest, DestructionSavesTheHostCachesAndReleasesTheEngine)
{
    window->tmrInitGnucDNATimer();
    engine.calls.clear();
    // Destroying the window saves the three host caches to the same files loaded at start and
    // unadvises the sinks.
    window.reset();
    EXPECT_EQ(engine.calls, (QStringList{"Cache#5(" + quoted("cache.net") + ")",
                                         "Cache#6(" + quoted("ultracache.net") + ")",
                                         "Cache#7(" + quoted("webcache.net") + ")"}));
    EXPECT_EQ(engine.Search->adviseCount(), 0);
    // A use count of one leaves only the test's own reference to the core.
    EXPECT_EQ(engine.Core.use_count(), 1) << "the window holds no engine reference";
}

TEST_F(LifecycleTest, CacheMergeRunsAtEachStart)
{
    TestFolder unused;
    // The defaults are written out of order; the merge at start yields a sorted cache.net.
    QFile defaults(appFolder.file(QStringLiteral("Data/defaultcache.net")));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write("10.0.0.2:6346\r\n10.0.0.1:6346\r\n");
    defaults.close();
    window->tmrInitGnucDNATimer();
    QFile cache(appFolder.file(QStringLiteral("Data/cache.net")));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll(), QByteArray("10.0.0.1:6346\r\n10.0.0.2:6346\r\n"));
}

} // namespace
