// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/namespacepeer.h"

#include "support/networknamespaces.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

NamespacePeer::NamespacePeer(const NetworkNamespaces& lab, const QString& address, const QString& program,
                             const QMap<QString, QByteArray>& files, const QStringList& options)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        m_shares.write(it.key(), it.value());
    m_process.start(
        QStringLiteral("ip"),
        lab.inside(address, program, options + QStringList{QStringLiteral("--share"), m_shares.path()}));
    // Its first line says it is ready, once its shares are hashed.
    if (!m_process.waitForStarted(5000))
        return;
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(60000))
            return;
    m_ready = QJsonDocument::fromJson(m_process.readLine()).object().value(QStringLiteral("ready")).toBool();
}

NamespacePeer::~NamespacePeer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

bool NamespacePeer::waitForNodes(int nodes, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (m_nodes < nodes) {
        while (m_process.canReadLine()) {
            const QJsonObject state = QJsonDocument::fromJson(m_process.readLine()).object();
            if (state.contains(QStringLiteral("nodes")))
                m_nodes = state.value(QStringLiteral("nodes")).toInt();
        }
        if (m_nodes >= nodes)
            break;
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return true;
}
