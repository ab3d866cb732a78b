// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hostlines.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

// "a.b.c.d:port" as the engine dials it, or an empty string: only a dotted IPv4 address with a
// port a host can listen on (0.0.0.0 and port 0 reach nobody).
QString hostOf(const QString& entry)
{
    const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
    bool portRead = false;
    const uint port = colon > 0 ? entry.mid(colon + 1).toUInt(&portRead) : 0;
    const QString ip = entry.left(colon);
    const QHostAddress address(ip);
    if (!portRead || port == 0 || port > 65535 || ip.count(QLatin1Char('.')) != 3 ||
        address.protocol() != QAbstractSocket::IPv4Protocol || address.toIPv4Address() == 0)
        return {};
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

} // namespace

HostLines HostLines::Parse(const QString& text)
{
    HostLines lines;
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        bool lineRead = true;
        for (const QString& entry : line.split(separators, Qt::SkipEmptyParts)) {
            const QString host = hostOf(entry);
            lineRead = lineRead && !host.isEmpty();
            if (!host.isEmpty() && !lines.hosts.contains(host))
                lines.hosts << host;
        }
        if (!lineRead)
            lines.rejected << line.trimmed();
    }
    return lines;
}
