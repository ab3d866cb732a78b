// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/networknamespaces.h"

#include "support/commandrunner.h"

#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Runs ip with arguments; empty when it succeeded, else what it said.
QString ip(const QStringList& arguments)
{
    const CommandResult result = runCommand(QStringLiteral("ip"), arguments);
    if (result.code == 0)
        return {};
    return QStringLiteral("ip %1: %2")
        .arg(arguments.join(' '),
             result.code == -1 ? QStringLiteral("did not finish") : result.output.trimmed());
}

} // namespace

NetworkNamespaces::NetworkNamespaces() : m_prefix(QStringLiteral("tvn%1").arg(getpid())) {}

NetworkNamespaces::~NetworkNamespaces()
{
    leave();
    // Deleting a namespace takes its end of the link, and so the whole link, with it.
    for (int host = 0; host < m_made; ++host)
        ip({QStringLiteral("netns"), QStringLiteral("del"), name(host)});
}

QString NetworkNamespaces::name(int host) const
{
    return m_prefix + QLatin1Char('h') + QString::number(host);
}

QString NetworkNamespaces::build(const QStringList& addresses)
{
    if (geteuid() != 0)
        return QStringLiteral("making network namespaces needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
            .isEmpty())
        return QStringLiteral("the ip tool (iproute2) is not installed");
    m_addresses = addresses;
    // A bridge in the first host joins every host's end of its link.
    const QString bridge = m_prefix + QStringLiteral("br");
    for (int host = 0; host < addresses.size(); ++host) {
        if (const QString why = ip({"netns", "add", name(host)}); !why.isEmpty())
            return why;
        ++m_made;
    }
    QList<QStringList> steps = {{"-n", name(0), "link", "add", bridge, "type", "bridge"},
                                {"-n", name(0), "link", "set", bridge, "up"}};
    for (int host = 0; host < addresses.size(); ++host) {
        const QString end = m_prefix + QLatin1Char('e') + QString::number(host);
        const QString port = m_prefix + QLatin1Char('p') + QString::number(host);
        steps << QStringList{"link", "add",  end,    "netns", name(host), "type",
                             "veth", "peer", "name", port,    "netns",    name(0)}
              << QStringList{"-n", name(0), "link", "set", port, "master", bridge}
              << QStringList{"-n", name(0), "link", "set", port, "up"}
              << QStringList{"-n",  name(host), "addr", "add", addresses[host] + QStringLiteral("/24"),
                             "dev", end}
              << QStringList{"-n", name(host), "link", "set", "lo", "up"}
              << QStringList{"-n", name(host), "link", "set", end, "up"};
    }
    for (const QStringList& step : steps)
        if (const QString why = ip(step); !why.isEmpty())
            return QStringLiteral("cannot make network namespaces (%1)").arg(why);
    return {};
}

QString NetworkNamespaces::nameOf(const QString& address) const
{
    return name(int(m_addresses.indexOf(address)));
}

QStringList NetworkNamespaces::inside(const QString& address, const QString& program,
                                      const QStringList& arguments) const
{
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), nameOf(address), program} + arguments;
}

QString NetworkNamespaces::firewall(const QString& address)
{
    if (QStandardPaths::findExecutable(QStringLiteral("nft"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
            .isEmpty())
        return QStringLiteral("the nft tool (nftables) is not installed");
    // What is new and comes in is dropped; what belongs to a connection the host made passes.
    const QStringList rules{
        QStringLiteral("add table inet firewall"),
        QStringLiteral(
            "add chain inet firewall incoming { type filter hook input priority 0 ; policy accept ; }"),
        QStringLiteral("add rule inet firewall incoming iifname != \"lo\" ct state new drop")};
    for (const QString& rule : rules)
        if (const QString why = ip(inside(address, QStringLiteral("nft"), {rule})); !why.isEmpty())
            return QStringLiteral("cannot put up a firewall (%1)").arg(why);
    return {};
}

QString NetworkNamespaces::enter(const QString& address)
{
    leave();
    const QByteArray host = QStringLiteral("/run/netns/%1").arg(nameOf(address)).toLocal8Bit();
    m_home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int there = open(host.constData(), O_RDONLY | O_CLOEXEC);
    const bool entered = m_home >= 0 && there >= 0 && setns(there, CLONE_NEWNET) == 0;
    const QString why =
        entered ? QString()
                : QStringLiteral("cannot enter %1: %2")
                      .arg(QString::fromLocal8Bit(host), QString::fromLocal8Bit(std::strerror(errno)));
    if (there >= 0)
        close(there);
    if (!entered && m_home >= 0) {
        close(m_home);
        m_home = -1;
    }
    return why;
}

void NetworkNamespaces::leave()
{
    if (m_home < 0)
        return;
    setns(m_home, CLONE_NEWNET);
    close(m_home);
    m_home = -1;
}
