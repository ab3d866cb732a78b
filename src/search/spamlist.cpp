// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/spamlist.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

namespace {

const QString kHostPrefix = QStringLiteral("host ");

} // namespace

SpamList::SpamList(QString path) : m_path(std::move(path)) {}

QString SpamList::urnKey(const QString& text)
{
    static const QRegularExpression urn(QStringLiteral("^urn:sha1:[A-Z2-7]{32}$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = text.trimmed();
    return urn.match(trimmed).hasMatch() ? QStringLiteral("urn:sha1:") + trimmed.mid(9).toUpper() : QString();
}

QString SpamList::hostKey(const QString& text)
{
    // An address "a.b.c.d:port", or a firewalled host's servent GUID in hex.
    static const QRegularExpression host(QStringLiteral("^(\\d{1,3}(\\.\\d{1,3}){3}:\\d{1,5}|[0-9a-f]{32})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = text.trimmed();
    return host.match(trimmed).hasMatch() ? trimmed.toLower() : QString();
}

void SpamList::load()
{
    m_urns.clear();
    m_hosts.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(MaxFileBytes);
    for (const QByteArray& raw : bytes.split('\n')) {
        if (m_urns.size() + m_hosts.size() >= MaxEntries)
            break;
        if (raw.size() > MaxLineLength)
            continue;
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(kHostPrefix)) {
            if (const QString key = hostKey(line.mid(kHostPrefix.size())); !key.isEmpty())
                m_hosts.insert(key);
        } else if (const QString key = urnKey(line); !key.isEmpty()) {
            m_urns.insert(key);
        }
    }
}

bool SpamList::save() const
{
    QStringList urns(m_urns.begin(), m_urns.end());
    QStringList hosts(m_hosts.begin(), m_hosts.end());
    urns.sort();
    hosts.sort();
    QByteArray body;
    for (const QString& urn : urns)
        body += urn.toUtf8() + '\n';
    for (const QString& host : hosts)
        body += (kHostPrefix + host).toUtf8() + '\n';
    QSaveFile file(m_path);
    return file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit();
}

void SpamList::markUrn(const QString& sha1Urn)
{
    if (const QString key = urnKey(sha1Urn); !key.isEmpty() && m_urns.size() + m_hosts.size() < MaxEntries)
        m_urns.insert(key);
}

void SpamList::markHost(const QString& host)
{
    if (const QString key = hostKey(host); !key.isEmpty() && m_urns.size() + m_hosts.size() < MaxEntries)
        m_hosts.insert(key);
}

void SpamList::unmarkUrn(const QString& sha1Urn)
{
    m_urns.remove(urnKey(sha1Urn));
}

void SpamList::unmarkHost(const QString& host)
{
    m_hosts.remove(hostKey(host));
}

bool SpamList::hasUrn(const QString& sha1Urn) const
{
    // Asked for every result: with nothing marked, the text is not checked.
    if (m_urns.isEmpty())
        return false;
    const QString key = urnKey(sha1Urn);
    return !key.isEmpty() && m_urns.contains(key);
}

bool SpamList::hasHost(const QString& host) const
{
    if (m_hosts.isEmpty())
        return false;
    const QString key = hostKey(host);
    return !key.isEmpty() && m_hosts.contains(key);
}

bool SpamList::marks(const QString& sha1Urn, const QStringList& hosts) const
{
    if (hasUrn(sha1Urn))
        return true;
    if (hosts.isEmpty())
        return false;
    for (const QString& host : hosts)
        if (!hasHost(host))
            return false;
    return true;
}
