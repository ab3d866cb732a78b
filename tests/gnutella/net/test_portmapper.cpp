// SPDX-License-Identifier: GPL-3.0-or-later
// Port mapping against a real UPnP IGD / NAT-PMP daemon. The test builds its own small world of
// network namespaces: a "lan" host behind a "router" that masquerades it onto a "wan" link, with
// the daemon on the router. Nothing here touches the host's own network.

#include "namespacerouter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <unistd.h>

namespace {

// The WAN link's addresses. The daemon refuses to forward for a router whose outside address is
// private or reserved, so the link uses a public-range prefix; it is reachable only between the
// test's own namespaces, which have no route anywhere else.
const QString kRouterWan = QStringLiteral("11.77.0.1");
const QString kWanHost = QStringLiteral("11.77.0.2");
const QString kRouterLan = QStringLiteral("192.168.77.1");
const QString kLanHost = QStringLiteral("192.168.77.2");

// The three namespaces and the daemon; everything is taken down again on destruction, whatever
// the test did before.
class RouterLab final {
public:
    RouterLab() : m_net(QStringLiteral("tvr%1").arg(getpid()), {kLanHost, kRouterLan, kRouterWan, kWanHost})
    {
    }
    ~RouterLab() { stopDaemon(); }

    // Empty on success, else why the namespaces could not be made.
    QString build()
    {
        // The router: masquerading out of the WAN side, forwarding only what is mapped, and the
        // empty chains the daemon fills.
        return m_net.build(
            {"miniupnpd"},
            QStringLiteral("table inet filter {\n"
                           "  chain forward { type filter hook forward priority 0; policy drop;\n"
                           "    ct state established,related accept; iifname \"%1\" accept; jump "
                           "miniupnpd; }\n"
                           "  chain miniupnpd { }\n"
                           "}\n"
                           "table inet nat {\n"
                           "  chain prerouting { type nat hook prerouting priority -100; policy "
                           "accept; jump prerouting_miniupnpd; }\n"
                           "  chain postrouting { type nat hook postrouting priority 100; policy "
                           "accept;\n"
                           "    jump postrouting_miniupnpd; oifname \"%2\" masquerade; }\n"
                           "  chain prerouting_miniupnpd { }\n"
                           "  chain postrouting_miniupnpd { }\n"
                           "}\n"));
    }

    // Starts the daemon with UPnP and NAT-PMP as asked; empty when it is up, else its log.
    QString startDaemon(bool upnp, bool natpmp)
    {
        const QString conf = m_dir.filePath(QStringLiteral("miniupnpd.conf"));
        QFile file(conf);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write %1").arg(conf);
        file.write(QStringLiteral("ext_ifname=%1\nlistening_ip=%2\nport=0\n"
                                  "enable_upnp=%3\nenable_natpmp=%4\nsecure_mode=yes\n"
                                  "upnp_table_name=filter\nupnp_nat_table_name=nat\n"
                                  "lease_file=%5\n"
                                  "uuid=2f6c0f1e-3a58-4d1c-9a53-6c1d7e2b9a01\n"
                                  "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                                  "deny 0-65535 0.0.0.0/0 0-65535\n")
                       .arg(m_net.interfaceName("rw"), m_net.interfaceName("rl"), upnp ? "yes" : "no",
                            natpmp ? "yes" : "no", m_dir.filePath(QStringLiteral("leases")))
                       .toUtf8());
        file.close();
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setProcessChannelMode(QProcess::MergedChannels);
        m_daemon->start(QStringLiteral("ip"), {"netns", "exec", ns("rtr"), "miniupnpd", "-d", "-f", conf,
                                               "-P", m_dir.filePath(QStringLiteral("miniupnpd.pid"))});
        m_daemon->waitForStarted(5000);
        // It says so once each service is up, NAT-PMP last.
        const QLatin1String ready(natpmp ? "Listening for NAT-PMP" : "HTTP listening");
        QElapsedTimer clock;
        clock.start();
        QString log;
        while (clock.elapsed() < 5000 && m_daemon->state() == QProcess::Running) {
            m_daemon->waitForReadyRead(200);
            log += QString::fromLocal8Bit(m_daemon->readAll());
            if (log.contains(ready))
                return {};
        }
        m_daemon->waitForFinished(100);
        log += QString::fromLocal8Bit(m_daemon->readAll());
        return log.isEmpty() ? QStringLiteral("no output") : log;
    }

    void stopDaemon()
    {
        if (!m_daemon)
            return;
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(3000)) {
            m_daemon->kill();
            m_daemon->waitForFinished();
        }
        m_daemon.reset();
    }

    CommandResult routerCommand(const QStringList& command) const { return m_net.inside("rtr", command); }
    CommandResult wanCommand(const QStringList& command) const { return m_net.inside("wan", command); }
    CommandResult lanCommand(const QStringList& command) const { return m_net.inside("lan", command); }
    QString ns(const char* role) const { return m_net.ns(role); }

private:
    NamespaceRouter m_net;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
};

// The host behind the router, running the mapper in a process inside the lan namespace.
class LanHost final {
public:
    LanHost(const RouterLab& lab, quint16 port)
    {
        // What the host says on its error output shows in the test's own.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("ip"), {"netns", "exec", lab.ns("lan"), PORTMAP_CHILD_PROGRAM, "map",
                                               QString::number(port), "600"});
    }
    ~LanHost()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // The next line the host prints, or "" after timeoutMs.
    QString nextLine(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < timeoutMs &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

    void stopMapping() { m_process.write("stop\n"); }

private:
    QProcess m_process;
};

bool forwarded(const RouterLab& lab, quint16 port)
{
    const CommandResult rules = lab.routerCommand({"nft", "list", "ruleset"});
    return rules.output.contains(QStringLiteral("dport %1 ").arg(port));
}

struct Case {
    const char* name;
    bool upnp;
    bool natpmp;
    bool daemon;
    const char* method; // how the port gets mapped, or nullptr when it cannot be
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class PortMapperLab : public ::testing::TestWithParam<Case> {};

TEST_P(PortMapperLab, MapsTheListeningPortAndRemovesItWhenStopped)
{
    RouterLab lab;
    const QString why = lab.build();
    if (!why.isEmpty())
        GTEST_SKIP() << "Port mapping against a real router skipped: " << why.toStdString();
    const Case c = GetParam();
    if (c.daemon) {
        const QString log = lab.startDaemon(c.upnp, c.natpmp);
        ASSERT_TRUE(log.isEmpty()) << "miniupnpd did not start: " << log.toStdString();
    }

    const quint16 port = 40000 + quint16(getpid() % 20000);
    LanHost host(lab, port);
    QElapsedTimer clock;
    clock.start();
    const QString answer = host.nextLine(15000);

    if (!c.method) {
        EXPECT_EQ(answer.toStdString(), "unavailable");
        // Discovery and the NAT-PMP request are each bounded; nothing waits for a silent router.
        EXPECT_LT(clock.elapsed(), 10000);
        return;
    }
    ASSERT_EQ(answer.toStdString(),
              QStringLiteral("mapped %1 %2 %3").arg(kRouterWan).arg(port).arg(c.method).toStdString());
    EXPECT_TRUE(forwarded(lab, port));
    // A host outside reaches the one behind the router through the mapped port.
    const CommandResult reply =
        lab.wanCommand({PORTMAP_CHILD_PROGRAM, "connect", kRouterWan, QString::number(port)});
    EXPECT_EQ(reply.output.trimmed().toStdString(), "hello");

    host.stopMapping();
    ASSERT_EQ(host.nextLine(10000).toStdString(), "stopped");
    EXPECT_FALSE(forwarded(lab, port));
}

TEST(PortMapperLab, ANodeMapsItsPortWhileItRunsAndRemovesItWhenItEnds)
{
    RouterLab lab;
    const QString why = lab.build();
    if (!why.isEmpty())
        GTEST_SKIP() << "Port mapping against a real router skipped: " << why.toStdString();
    const QString log = lab.startDaemon(true, true);
    ASSERT_TRUE(log.isEmpty()) << "miniupnpd did not start: " << log.toStdString();

    const quint16 port = 40000 + quint16(getpid() % 20000);
    QProcess node;
    node.start(QStringLiteral("ip"), {"netns", "exec", lab.ns("lan"), TAVRIN_PEER_PROGRAM, "--ultrapeer", "--listen",
                                      QStringLiteral("%1:%2").arg(kLanHost).arg(port)});
    ASSERT_TRUE(node.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    while (!forwarded(lab, port) && clock.elapsed() < 10000)
        node.waitForFinished(200);
    EXPECT_TRUE(forwarded(lab, port));

    // An ordinary end (as on SIGTERM) takes the mapping away with it.
    node.terminate();
    ASSERT_TRUE(node.waitForFinished(10000));
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit) << node.readAllStandardError().toStdString();
    EXPECT_FALSE(forwarded(lab, port));
}

TEST(PortMapperLab, WithoutADefaultRouteTheMapperPrintsNothingOnTheTerminal)
{
    RouterLab lab;
    const QString why = lab.build();
    if (!why.isEmpty())
        GTEST_SKIP() << "Port mapping against a real router skipped: " << why.toStdString();
    // A laptop whose network is not up yet: no default route, so no multicast route either.
    ASSERT_EQ(lab.lanCommand({"ip", "route", "del", "default"}).code, 0);
    QProcess host;
    host.start(QStringLiteral("ip"), {"netns", "exec", lab.ns("lan"), PORTMAP_CHILD_PROGRAM, "map",
                                      QString::number(40000 + getpid() % 20000), "600"});
    ASSERT_TRUE(host.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    while (!host.canReadLine() && clock.elapsed() < 15000 && host.state() == QProcess::Running)
        host.waitForReadyRead(100);
    EXPECT_EQ(QString::fromLocal8Bit(host.readLine()).trimmed().toStdString(), "unavailable");
    host.kill();
    host.waitForFinished();
    EXPECT_EQ(host.readAllStandardError().toStdString(), "") << "a library's messages reached the terminal";
}

INSTANTIATE_TEST_SUITE_P(Routers, PortMapperLab,
                         ::testing::Values(Case{"Upnp", true, false, true, "UPnP"},
                                           Case{"NatPmp", false, true, true, "NAT-PMP"},
                                           Case{"UpnpPreferred", true, true, true, "UPnP"},
                                           Case{"SilentRouter", false, false, false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
