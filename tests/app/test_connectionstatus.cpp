// SPDX-License-Identifier: GPL-3.0-or-later
// The connection panel while no node is connected: what the engine is doing about it, with the
// seconds until the host caches are asked again.

#include "app/connectionstatus.h"
#include "app/hostlines.h"
#include "app/statuspanels.h"
#include "automation/enginecontract.h"
#include "support/mainwindowfixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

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

// With no host known, or none answering within a minute, the panel says what helps: adding a host,
// and turning web caches on where they are off.
TEST_F(ConnectionStatusTest, SaysWhatToDoWhenNoHostIsKnownOrNoneAnswers)
{
    struct Case {
        bool webCaches;
        NetworkStatus status;
        int seconds; // waited for a node
        const char* shown;
        const char* tipMentions;
    };
    for (const Case& c : {
             Case{false, NetworkStatus::NoHostsKnown, 0, " No hosts known: add a host or turn on web caches",
                  "Ask web caches for hosts"},
             Case{false, NetworkStatus::LookingForHosts, ConnectionStatus::AdviceAfterSeconds - 1,
                  " Looking for hosts", nullptr},
             Case{false, NetworkStatus::LookingForHosts, ConnectionStatus::AdviceAfterSeconds,
                  " No host answered: add a host or turn on web caches", "File > Connect to Host..."},
             Case{true, NetworkStatus::CachesSilent, ConnectionStatus::AdviceAfterSeconds,
                  " No host answered: add a host", "File > Connect to Host..."},
             // Without a network no host helps: the panel keeps counting down to the next try.
             Case{true, NetworkStatus::NoNetwork, ConnectionStatus::AdviceAfterSeconds,
                  " No network: retrying in 5 s", nullptr}}) {
        options->UseWebCaches = c.webCaches;
        window->mnuFileConnectClick();
        engine.replies[QStringLiteral("Network#%1").arg(NetworkMember::Status)] = int32_t(c.status);
        engine.replies[QStringLiteral("Network#%1").arg(NetworkMember::SecondsToNextRound)] = int32_t(5);
        auto* status = window->findChild<ConnectionStatus*>();
        for (int second = 0; second < c.seconds; ++second)
            status->tmrStatusTimer();
        engine.Network->raise(NetworkEvent::OnChange, {0});
        EXPECT_EQ(panel(), QLatin1String(c.shown)) << c.seconds;
        if (c.tipMentions) {
            EXPECT_TRUE(window->StatusToolTip(StatusPanels::Connection).contains(QLatin1String(c.tipMentions)))
                << c.shown;
        }
        // Not connected again for the next case.
        engine.connected = false;
        window->tmrDisconnectTimer();
    }
}

TEST(HostLines, ReadsAddressesOneALineAndNamesTheRest)
{
    const HostLines lines = HostLines::Parse(QStringLiteral(
        " 192.0.2.7:6346\n\n10.0.0.1:1, 192.0.2.7:6346\tgnutella.example:6346\n1.2.3.4\n1.2.3.4:0\n"
        "0.0.0.0:6346\n1.2.3.4:65536\n1.2.3:6346\n::1:6346\n203.0.113.9:65535"));
    EXPECT_EQ(lines.hosts, (QStringList{"192.0.2.7:6346", "10.0.0.1:1", "203.0.113.9:65535"}));
    EXPECT_EQ(lines.rejected, (QStringList{"10.0.0.1:1, 192.0.2.7:6346\tgnutella.example:6346", "1.2.3.4",
                                           "1.2.3.4:0", "0.0.0.0:6346", "1.2.3.4:65536", "1.2.3:6346",
                                           "::1:6346"}));
}

// Connect to Host... waits for the engine; its hosts go to the engine's host cache and a connect
// begins. Lines that are not addresses keep the dialog open and are named.
TEST_F(ConnectionStatusTest, ConnectToHostKeepsTheHostsAndConnects)
{
    QAction* item = menuItem("mnuFileConnectHost");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Connect to &Host..."));
    EXPECT_TRUE(item->isEnabled());
    const auto type = [](const QString& text) {
        return [text](QDialog& dialog) {
            childNamed<QPlainTextEdit>(&dialog, QStringLiteral("txtHosts"))->setPlainText(text);
            childNamed<QPushButton>(&dialog, QStringLiteral("cmdOK"))->click();
        };
    };
    // Refused lines first: the dialog stays open (its script ends with it not accepted).
    dialogs.modalScripts.push_back(type(QStringLiteral("192.0.2.7:6346\nnot a host")));
    item->trigger();
    EXPECT_EQ(dialogs.shown.join(QLatin1Char('|')).toStdString(),
              "modal|Connect to Host|information|Information|These are not host addresses (a.b.c.d:port):\nnot a host");
    EXPECT_TRUE(engine.calls.isEmpty()) << engine.calls.join(QLatin1Char(' ')).toStdString();

    dialogs.modalScripts.push_back(type(QStringLiteral("192.0.2.7:6346\n198.51.100.2:6347\n")));
    item->trigger();
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Network#106")),
              (QStringList{"Network#106(\"192.0.2.7:6346\")", "Network#106(\"198.51.100.2:6347\")"}));
    EXPECT_EQ(engine.callsStartingWith(QStringLiteral("Core#3")), QStringList{"Core#3"});
    EXPECT_EQ(panel(), QStringLiteral(" Connecting..."));
    EXPECT_FALSE(menuItem("mnuFileConnect")->isEnabled());
}

} // namespace
