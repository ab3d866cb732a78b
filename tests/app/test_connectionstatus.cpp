// SPDX-License-Identifier: GPL-3.0-or-later
// The connection panel while no node is connected: what the engine is doing about it, with the
// seconds until the host caches are asked again.

#include "app/connectionstatus.h"
#include "app/statuspanels.h"
#include "automation/enginecontract.h"
#include "support/mainwindowfixture.h"

namespace {

struct ConnectionStatusTest : MainWindowFixture {
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        startEngine();
    }

    void report(NetworkStatus status, int32_t seconds)
    {
        engine.replies[QStringLiteral("Network#%1").arg(NetworkMember::Status)] = int32_t(status);
        engine.replies[QStringLiteral("Network#%1").arg(NetworkMember::SecondsToNextRound)] = seconds;
        engine.Network->raise(NetworkEvent::OnChange, {0});
    }

    QString panel() const { return window->StatusText(StatusPanels::Connection); }
};

TEST_F(ConnectionStatusTest, SaysWhyNoNodeIsConnectedAndCountsDownToTheNextTry)
{
    window->mnuFileConnectClick();
    EXPECT_EQ(panel(), QStringLiteral(" Connecting..."));
    struct Case {
        NetworkStatus status;
        int32_t seconds;
        const char* shown;
    };
    for (const Case& c :
         {Case{NetworkStatus::LookingForHosts, -1, " Looking for hosts"},
          Case{NetworkStatus::NoNetwork, 5, " No network: retrying in 5 s"},
          Case{NetworkStatus::NoNetwork, -1, " No network"},
          Case{NetworkStatus::CachesSilent, 30, " Host caches did not answer: retrying in 30 s"}}) {
        report(c.status, c.seconds);
        EXPECT_EQ(panel(), QLatin1String(c.shown));
    }

    // Once a second the engine is asked again, and the count goes down.
    engine.replies[QStringLiteral("Network#%1").arg(NetworkMember::SecondsToNextRound)] = int32_t(29);
    window->findChild<ConnectionStatus*>()->tmrStatusTimer();
    EXPECT_EQ(panel(), QStringLiteral(" Host caches did not answer: retrying in 29 s"));

    engine.nodes = 2;
    report(NetworkStatus::Connected, -1);
    EXPECT_EQ(panel(), QStringLiteral(" Connected"));
    // A lost connection: the engine looks for hosts again, and the panel says so.
    engine.nodes = 0;
    report(NetworkStatus::LookingForHosts, -1);
    EXPECT_EQ(panel(), QStringLiteral(" Looking for hosts"));
}

TEST_F(ConnectionStatusTest, SaysNothingOfTheEngineOnceTheUserDisconnected)
{
    window->mnuFileConnectClick();
    engine.nodes = 1;
    report(NetworkStatus::Connected, -1);
    window->mnuFileConnectClick(); // Disconnect
    EXPECT_EQ(panel(), QStringLiteral(" Disconnecting..."));
    engine.nodes = 0;
    report(NetworkStatus::NoNetwork, 5);
    EXPECT_EQ(panel(), QStringLiteral(" Disconnecting..."));
    engine.connected = false;
    window->tmrDisconnectTimer();
    report(NetworkStatus::NoNetwork, 5);
    EXPECT_EQ(panel(), QStringLiteral(" Not Connected"));
}

} // namespace
