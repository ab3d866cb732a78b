// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/localnetwork.h"

#include "support/mp3builder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

LocalNetwork::LocalNetwork(QString peerProgram) : m_program(std::move(peerProgram)) {}

LocalNetwork::~LocalNetwork()
{
    for (auto& node : m_nodes) {
        node->process->terminate();
        if (!node->process->waitForFinished(3000))
            node->process->kill();
        node->process->waitForFinished(1000);
    }
}

int LocalNetwork::addUltrapeer(const QMap<QString, QByteArray>& files, const QList<int>& connectTo,
                               const QStringList& options)
{
    QStringList arguments{QStringLiteral("--ultrapeer"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
    arguments << options;
    for (int other : connectTo)
        arguments << QStringLiteral("--connect") << address(other);
    return start(files, arguments, true);
}

int LocalNetwork::addFirewalledLeaf(const QMap<QString, QByteArray>& files, int ultrapeer)
{
    return addFirewalledLeaf(files, QList<int>{ultrapeer});
}

int LocalNetwork::addFirewalledLeaf(const QMap<QString, QByteArray>& files, const QList<int>& ultrapeers)
{
    QStringList arguments;
    for (int ultrapeer : ultrapeers)
        arguments << QStringLiteral("--connect") << address(ultrapeer);
    return start(files, arguments, false);
}

void LocalNetwork::addFile(int node, const QString& name, const QByteArray& bytes)
{
    m_nodes[size_t(node)]->shares.write(name, bytes);
}

bool LocalNetwork::rescan(int node)
{
    QProcess& process = *m_nodes[size_t(node)]->process;
    process.write("rescan\n");
    // Hashing may take a while in the sanitizer build; a node that ended says so by failing.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(30000))
            return false;
    return QJsonDocument::fromJson(process.readLine()).object().value(QStringLiteral("rescanned")).toBool();
}

void LocalNetwork::stop(int node)
{
    QProcess& process = *m_nodes[size_t(node)]->process;
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(1000);
}

int LocalNetwork::start(const QMap<QString, QByteArray>& files, QStringList arguments, bool listens)
{
    auto node = std::make_unique<Node>();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        node->shares.write(it.key(), it.value());
    arguments << QStringLiteral("--share") << node->shares.path() << QStringLiteral("--commands");
    node->process = std::make_unique<QProcess>();
    node->process->setProcessChannelMode(QProcess::SeparateChannels);
    if (m_logQueries) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString rules = environment.value(QStringLiteral("QT_LOGGING_RULES"));
        rules += (rules.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("tavrin.queries.debug=true");
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        node->process->setProcessEnvironment(environment);
    }
    node->process->start(m_program, arguments);
    // A node is ready once its shared files are hashed (SHA-1 and Tiger tree), which takes a
    // while for a large folder in the sanitizer build.
    if (!node->process->waitForStarted(5000) || !node->process->waitForReadyRead(30000))
        return -1;
    const QJsonObject ready = QJsonDocument::fromJson(node->process->readLine()).object();
    node->port = quint16(ready.value(QStringLiteral("port")).toInt());
    if (listens && node->port == 0)
        return -1;
    m_nodes.push_back(std::move(node));
    return int(m_nodes.size()) - 1;
}

int LocalNetwork::queriesFromLeaves(int node, const QString& text)
{
    Node& taken = *m_nodes[size_t(node)];
    taken.log += taken.process->readAllStandardError();
    int count = 0;
    for (const QByteArray& line : taken.log.split('\n')) {
        const QString said = QString::fromUtf8(line);
        if (said.contains(QStringLiteral("query from a leaf:")) && said.contains(text, Qt::CaseInsensitive))
            ++count;
    }
    return count;
}

qint64 LocalNetwork::bytesWritten(int node) const
{
    QFile io(QStringLiteral("/proc/%1/io").arg(m_nodes[size_t(node)]->process->processId()));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

QList<QByteArray> LocalNetwork::search(int node, const QString& text, int waitSeconds) const
{
    QProcess leaf;
    leaf.start(m_program, {QStringLiteral("--connect"), address(node), QStringLiteral("--search"),
                           text, QStringLiteral("--wait"), QString::number(waitSeconds)});
    leaf.waitForFinished((waitSeconds + 15) * 1000);
    QList<QByteArray> lines = leaf.readAllStandardOutput().split('\n');
    lines.removeAll(QByteArray());
    // The first line only says the node is ready.
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

QByteArray LocalNetwork::musicFile(const QString& artist, const QString& title, int seed)
{
    mp3::Header header;
    header.bitRateIndex = uint8_t(9 + seed % 4);
    return mp3::id3v2(3, {{"TIT2", mp3::latin1Text(title.toLatin1())},
                          {"TPE1", mp3::latin1Text(artist.toLatin1())}}) +
           mp3::stream(header, 200000 + seed * 4177);
}
