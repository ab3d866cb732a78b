// SPDX-License-Identifier: GPL-3.0-or-later
// A leaf started before its network is usable: its names do not resolve yet, or it has no route
// at all. The test builds a small internet in network namespaces of its own: the leaf's host
// ("lan") behind a router ("rtr") and, on the far side ("wan"), a name server, a web cache and an
// ultrapeer. The leaf, a tavrin-peer with an empty host cache, knows only the web cache's name
// and the built-in UDP host caches' names, which the name server gives the far side's address.
// Nothing here touches the host's own network.

#include "gnutella/net/bootstrap.h"
#include "gnutella/net/networkwatch.h"
#include "namespacerouter.h"
#include "support/testhttpserver.h"
#include "support/waituntil.h"
#include "threadinside.h"

#include "automation/enginecontract.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

const QString kLeaf = QStringLiteral("192.168.79.2");
const QString kRouterLan = QStringLiteral("192.168.79.1");
const QString kRouterWan = QStringLiteral("11.79.0.1");
const QString kWan = QStringLiteral("11.79.0.2");
const QByteArray kCacheName = "gwc.tavrin.test";
// How long the network stays unusable after the test begins.
constexpr int kLateMs = 20000;

// A name server for a few names: NXDOMAIN for every question until it is told to answer, then
// an A record of one address for each of the names (and no other record of them); every other
// name stays unknown.
class NameServer final {
public:
    NameServer(const QList<QByteArray>& names, const QString& address)
        : m_names(names), m_address(QHostAddress(address).toIPv4Address())
    {
        m_socket.bind(QHostAddress(address), 53);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { answerAll(); });
    }
    bool listening() const { return m_socket.state() == QAbstractSocket::BoundState; }
    void startAnswering() { m_answering = true; }

private:
    void answerAll()
    {
        while (m_socket.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 port = 0;
            QByteArray query(int(m_socket.pendingDatagramSize()), '\0');
            m_socket.readDatagram(query.data(), query.size(), &from, &port);
            if (const QByteArray reply = answer(query); !reply.isEmpty())
                m_socket.writeDatagram(reply, from, port);
        }
    }

    QByteArray answer(const QByteArray& query) const
    {
        // Header (12 bytes), then one question: labels, type, class.
        if (query.size() < 17)
            return {};
        QByteArray name;
        qsizetype at = 12;
        while (at < query.size() && query[at] != 0) {
            const int length = quint8(query[at]);
            name += (name.isEmpty() ? "" : ".") + query.mid(at + 1, length).toLower();
            at += 1 + length;
        }
        if (at + 5 > query.size())
            return {};
        const bool isA = query[at + 1] == 0 && query[at + 2] == 1;
        const bool known = m_answering && m_names.contains(name);
        QByteArray reply = query.left(at + 5);
        reply[2] = char(0x81);                // an answer to a recursive question
        reply[3] = char(known ? 0x80 : 0x83); // recursion available; NXDOMAIN when unknown
        reply[6] = 0;
        reply[7] = char(known && isA ? 1 : 0);
        for (int i = 8; i < 12; ++i)
            reply[i] = 0;
        if (known && isA) {
            // Pointer to the question's name, A, IN, TTL 0, four bytes of address.
            reply += QByteArray::fromHex("c00c00010001000000000004");
            for (int shift = 24; shift >= 0; shift -= 8)
                reply += char((m_address >> shift) & 0xFF);
        }
        return reply;
    }

    QUdpSocket m_socket;
    QList<QByteArray> m_names;
    quint32 m_address;
    bool m_answering = false;
};

// A process in one of the namespaces, stopped when the object goes.
class NodeProcess final {
public:
    NodeProcess(const QString& ns, const QStringList& command)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("ip"), QStringList{"netns", "exec", ns} + command);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                lines << QJsonDocument::fromJson(m_process.readLine()).object();
        });
    }
    ~NodeProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    bool said(const std::function<bool(const QJsonObject&)>& what) const
    {
        return std::ranges::any_of(lines, what);
    }

    QList<QJsonObject> lines;

private:
    QProcess m_process;
};

// The router forwards what the leaf sends and masquerades it onto the far side.
const QString kMasquerade =
    QStringLiteral("table inet filter {\n"
                   "  chain forward { type filter hook forward priority 0; policy drop;\n"
                   "    ct state established,related accept; iifname \"%1\" accept; }\n"
                   "}\n"
                   "table ip nat {\n"
                   "  chain postrouting { type nat hook postrouting priority 100;\n"
                   "    oifname \"%2\" masquerade; }\n"
                   "}\n");

NamespaceRouter routerFor(const char* test)
{
    return NamespaceRouter(QStringLiteral("tv%1%2").arg(QLatin1String(test)).arg(getpid()),
                           {kLeaf, kRouterLan, kRouterWan, kWan});
}

bool changeDefaultRoute(const NamespaceRouter& net, const char* change)
{
    return net.inside("lan", {"ip", "route", change, "default", "via", kRouterLan}).code == 0;
}

// The small internet, with the name server, the web cache and the ultrapeer on the far side.
class LateNetwork final {
public:
    LateNetwork() : m_net(routerFor("l")) {}

    // Empty when everything is up, else why it cannot be.
    QString build()
    {
        if (const QString why = m_net.build({"mount"}, kMasquerade); !why.isEmpty())
            return why;
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        ThreadInside wan(m_net.ns("wan"));
        if (!wan.inside())
            return QStringLiteral("cannot enter the far side's namespace");
        QList<QByteArray> known{kCacheName};
        for (const QString& udpCache : gnutella::Bootstrap::SeedUdpCaches)
            known << udpCache.section(QLatin1Char(':'), 0, 0).toLatin1();
        names = std::make_unique<NameServer>(known, kWan);
        if (!names->listening())
            return QStringLiteral("the name server cannot listen on %1:53").arg(kWan);
        m_webCache = std::make_unique<TestHttpServer>(
            [this](const QByteArray&, const auto& write, const auto&) {
                write(TestHttpServer::answer(200, "H|" + m_ultrapeerAddress + "\n"));
            },
            QHostAddress(kWan).toIPv4Address());
        m_ultrapeer = std::make_unique<NodeProcess>(
            m_net.ns("wan"), QStringList{TAVRIN_PEER_PROGRAM, "--ultrapeer", "--listen", kWan + ":0"});
        waitUntil([&] { return !m_ultrapeer->lines.isEmpty(); }, 15000);
        const int port = m_ultrapeer->lines.value(0).value("port").toInt();
        if (port == 0)
            return QStringLiteral("the ultrapeer did not say where it listens");
        m_ultrapeerAddress = QStringLiteral("%1:%2").arg(kWan).arg(port).toLatin1();
        return {};
    }

    // The leaf, its names resolved by the name server on the far side; its waits after rounds
    // that reached no cache are the usual ones unless given ("5,300": seconds).
    std::unique_ptr<NodeProcess> startLeaf(const char* retries)
    {
        const QString resolver = m_dir.filePath(QStringLiteral("resolv.conf"));
        const QString caches = m_dir.filePath(QStringLiteral("webcache.net"));
        writeFile(resolver, QStringLiteral("nameserver %1\noptions timeout:1 attempts:1\n").arg(kWan));
        writeFile(caches, QStringLiteral("http://%1:%2/gwc.php\n")
                              .arg(QString::fromLatin1(kCacheName))
                              .arg(m_webCache->port()));
        QStringList leaf{TAVRIN_PEER_PROGRAM, "--bootstrap-from", caches, "--watch-network"};
        if (retries)
            leaf << "--bootstrap-retries" << QString::fromLatin1(retries);
        // "ip netns exec" gives the process a mount namespace of its own, where the resolver's
        // file is ours alone.
        return std::make_unique<NodeProcess>(
            m_net.ns("lan"),
            QStringList{"sh", "-c", "mount --bind \"$1\" /etc/resolv.conf && shift && exec \"$@\"", "sh",
                        resolver} +
                leaf);
    }

    qsizetype webCacheRequests() const { return m_webCache->requests().size(); }

    bool lanRoute(const char* change) const { return changeDefaultRoute(m_net, change); }

    std::unique_ptr<NameServer> names;

private:
    static void writeFile(const QString& path, const QString& text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toLatin1());
    }

    NamespaceRouter m_net;
    QTemporaryDir m_dir;
    std::unique_ptr<TestHttpServer> m_webCache;
    std::unique_ptr<NodeProcess> m_ultrapeer;
    QByteArray m_ultrapeerAddress;
};

bool connected(const QJsonObject& line)
{
    return line.value("nodes").toInt() > 0;
}

TEST(LateNetwork, TheKernelTellsTheWatchOfANewDefaultRoute)
{
    NamespaceRouter net = routerFor("k");
    if (const QString why = net.build({}, kMasquerade); !why.isEmpty())
        GTEST_SKIP() << "Late network in namespaces skipped: " << why.toStdString();
    ASSERT_TRUE(changeDefaultRoute(net, "del"));
    // The watch's socket hears the namespace it was made in.
    const auto watch = [&] {
        ThreadInside lan(net.ns("lan"));
        return lan.inside() ? std::make_unique<gnutella::NetworkWatch>(gnutella::NetworkWatch::Kernel)
                            : nullptr;
    }();
    ASSERT_TRUE(watch);
    int heard = 0;
    QObject::connect(watch.get(), &gnutella::NetworkWatch::mayHaveComeUp, [&] { ++heard; });
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(heard, 0);
    ASSERT_TRUE(changeDefaultRoute(net, "add"));
    waitUntil([&] { return heard > 0; });
    EXPECT_GT(heard, 0) << "the new default route went unheard";
}

struct Late {
    const char* name;
    bool namesLate; // else the default route comes late
    int lateMs;     // when the network becomes usable
    int withinMs;   // how soon after that the leaf connects, far below the next scheduled round
    const char* retries = nullptr; // the waits after rounds that reached no cache; the usual ones
};

class LeafOnALateNetwork : public ::testing::TestWithParam<Late> {};

TEST_P(LeafOnALateNetwork, ConnectsSoonAfterTheNetworkBecomesUsable)
{
    LateNetwork net;
    if (const QString why = net.build(); !why.isEmpty())
        GTEST_SKIP() << "Late network in namespaces skipped: " << why.toStdString();
    const Late late = GetParam();
    // Otherwise the name server answers NXDOMAIN until it is told to answer.
    if (!late.namesLate) {
        net.names->startAnswering();
        ASSERT_TRUE(net.lanRoute("del"));
    }
    QElapsedTimer clock;
    clock.start();
    const auto leaf = net.startLeaf(late.retries);

    waitUntil([&] { return clock.elapsed() >= late.lateMs; }, late.lateMs + 1000);
    ASSERT_FALSE(leaf->said(connected)) << "connected before the network was usable";
    EXPECT_TRUE(leaf->said([](const QJsonObject& line) {
        return line.value("status").toInt() == int(NetworkStatus::NoNetwork) &&
               line.value("nextRound").toInt() > 0;
    })) << "the leaf never said there was no network, nor when it tries again";

    const qint64 usableAt = clock.elapsed();
    if (late.namesLate)
        net.names->startAnswering();
    else
        ASSERT_TRUE(net.lanRoute("add"));
    waitUntil([&] { return leaf->said(connected); }, late.withinMs);
    ASSERT_TRUE(leaf->said(connected))
        << "not connected " << late.withinMs / 1000 << " s after the network became usable";
    const qint64 delay = clock.elapsed() - usableAt;
    // Looking up names again while the network was unusable asked no cache: only the round
    // that found the ultrapeer did.
    EXPECT_EQ(net.webCacheRequests(), 1);
    RecordProperty("connected_after_ms", int(delay));
    std::printf("Connected %lld ms after the network became usable\n", static_cast<long long>(delay));
}

// The names come back 20 s after the start, when a round that backs off 5 and then 15 s is due
// (a round once in five minutes would come long after the 30 s allowed); the route comes back at
// 25 s, between the rounds at 20 and 50 s, so only the watch of the system's routes connects the
// leaf within the 15 s allowed. The names come back 40 s after the start with no route changing
// at all, while the leaf waits five minutes after its second round (at 5 s): only looking the
// names up again meanwhile connects it within the 10 s allowed.
INSTANTIATE_TEST_SUITE_P(LateNetwork, LeafOnALateNetwork,
                         ::testing::Values(Late{"NamesResolveLate", true, kLateMs, 30000},
                                           Late{"DefaultRouteComesLate", false, kLateMs + 5000, 15000},
                                           Late{"NamesResolveDuringALongWait", true, 2 * kLateMs, 10000,
                                                "5,300"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
