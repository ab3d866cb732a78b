// SPDX-License-Identifier: GPL-3.0-or-later
#include "namespacerouter.h"

#include <QStandardPaths>
#include <unistd.h>

NamespaceRouter::NamespaceRouter(const QString& prefix, Addresses addresses)
    : addresses(std::move(addresses)), m_prefix(prefix)
{
}

NamespaceRouter::~NamespaceRouter()
{
    for (const char* role : {"lan", "rtr", "wan"})
        runCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), ns(role)});
}

QString NamespaceRouter::build(const QStringList& tools, const QString& routerRules)
{
    if (geteuid() != 0)
        return QStringLiteral("making network namespaces needs root");
    for (const QString& tool : QStringList{"ip", "nft"} + tools)
        if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}).isEmpty())
            return QStringLiteral("%1 is not installed").arg(tool);
    const QString l = m_prefix + "l", rl = interfaceName("rl"), w = m_prefix + "w", rw = interfaceName("rw");
    const QList<QStringList> steps = {
        {"netns", "add", ns("lan")},
        {"netns", "add", ns("rtr")},
        {"netns", "add", ns("wan")},
        {"link", "add", l, "netns", ns("lan"), "type", "veth", "peer", "name", rl, "netns", ns("rtr")},
        {"link", "add", w, "netns", ns("wan"), "type", "veth", "peer", "name", rw, "netns", ns("rtr")},
        {"-n", ns("lan"), "addr", "add", addresses.lan + "/24", "dev", l},
        {"-n", ns("rtr"), "addr", "add", addresses.routerLan + "/24", "dev", rl},
        {"-n", ns("rtr"), "addr", "add", addresses.routerWan + "/24", "dev", rw},
        {"-n", ns("wan"), "addr", "add", addresses.wan + "/24", "dev", w},
        {"-n", ns("lan"), "link", "set", "lo", "up"},
        {"-n", ns("lan"), "link", "set", l, "up"},
        {"-n", ns("rtr"), "link", "set", "lo", "up"},
        {"-n", ns("rtr"), "link", "set", rl, "up"},
        {"-n", ns("rtr"), "link", "set", rw, "up"},
        {"-n", ns("wan"), "link", "set", "lo", "up"},
        {"-n", ns("wan"), "link", "set", w, "up"},
        {"-n", ns("lan"), "route", "add", "default", "via", addresses.routerLan},
        {"netns", "exec", ns("rtr"), "sysctl", "-qw", "net.ipv4.ip_forward=1"},
    };
    for (const QStringList& step : steps) {
        const CommandResult r = runCommand(QStringLiteral("ip"), step);
        if (r.code != 0)
            return QStringLiteral("cannot make network namespaces (ip %1: %2)")
                .arg(step.join(' '), r.output.trimmed());
    }
    const CommandResult r = inside("rtr", {"nft", "-f", "-"}, routerRules.arg(rl, rw).toUtf8());
    if (r.code != 0)
        return QStringLiteral("cannot set up the router's nftables: %1").arg(r.output.trimmed());
    return {};
}

CommandResult NamespaceRouter::inside(const char* role, const QStringList& command,
                                      const QByteArray& input) const
{
    return runCommand(QStringLiteral("ip"), QStringList{"netns", "exec", ns(role)} + command, input);
}

QString NamespaceRouter::ns(const char* role) const
{
    return m_prefix + "-" + QString::fromLatin1(role);
}
