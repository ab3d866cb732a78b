// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/spamrules.h"

#include <QRegularExpression>
#include <algorithm>

QString SpamRules::loose(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString out = text.toLower();
    out.replace(QLatin1Char('_'), QLatin1Char(' '));
    return out.replace(blanks, QStringLiteral(" ")).trimmed();
}

QString SpamRules::baseName(const QString& fileName)
{
    QString base = fileName;
    // Names come from peers and may use either separator.
    base = base.mid(std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (const qsizetype dot = base.lastIndexOf(QLatin1Char('.')); dot > 0)
        base.truncate(dot);
    return loose(base);
}

bool SpamRules::echoesQuery(const QString& fileName, const QString& query)
{
    const QString wanted = loose(query);
    return !wanted.isEmpty() && baseName(fileName) == wanted;
}

QString SpamRules::fileKey(const QString& host, const QString& sha1Urn)
{
    return host + QLatin1Char('|') + sha1Urn.toUpper();
}

QString SpamRules::sizeKey(const QString& host, int32_t size)
{
    return host + QLatin1Char('|') + QString::number(size);
}

void SpamRules::searchStarted(int32_t searchId, const QString& query)
{
    if (m_queries.size() >= MaxSearches)
        m_queries.remove(*std::min_element(m_queries.keyBegin(), m_queries.keyEnd()));
    m_queries.insert(searchId, loose(query));
}

void SpamRules::boundNotes()
{
    if (m_namesOfFile.size() + m_namesOfSize.size() < MaxNotes)
        return;
    m_namesOfFile.clear();
    m_namesOfSize.clear();
    m_queriesOfSize.clear();
    if (m_caughtFiles.size() + m_caughtSizes.size() >= MaxNotes) {
        m_caughtFiles.clear();
        m_caughtSizes.clear();
    }
}

bool SpamRules::observe(const Hit& hit)
{
    const auto query = m_queries.constFind(hit.searchId);
    // The name of a new result is its first host's: with more hosts listed, whose it is is unknown.
    if (query == m_queries.constEnd() || hit.hosts.size() != 1 || m_trusted.contains(hit.hosts.front()))
        return false;
    boundNotes();
    const QString& host = hit.hosts.front();
    const QString name = baseName(hit.fileName);
    if (!hit.sha1Urn.isEmpty()) {
        const QString key = fileKey(host, hit.sha1Urn);
        if (m_caughtFiles.contains(key))
            return false;
        QSet<QString>& names = m_namesOfFile[key];
        names.insert(name);
        if (names.size() < NamesOfOneFile)
            return false;
        m_namesOfFile.remove(key);
        m_caughtFiles.insert(key);
        return true;
    }
    // A host's whole list (a browse) answers no question.
    if (query->isEmpty())
        return false;
    const QString key = sizeKey(host, hit.size);
    if (m_caughtSizes.contains(key))
        return false;
    QSet<QString>& names = m_namesOfSize[key];
    QSet<QString>& queries = m_queriesOfSize[key];
    names.insert(name);
    queries.insert(*query);
    if (names.size() < SearchesOfOneSize || queries.size() < SearchesOfOneSize)
        return false;
    m_namesOfSize.remove(key);
    m_queriesOfSize.remove(key);
    m_caughtSizes.insert(key);
    return true;
}

SpamRules::Verdict SpamRules::verdict(const Hit& hit) const
{
    const auto query = m_queries.constFind(hit.searchId);
    if (query != m_queries.constEnd() && std::max<qsizetype>(hit.hosts.size(), hit.hostCount) < 2 &&
        echoesQuery(hit.fileName, *query))
        return QueryEcho;
    if (hit.hosts.isEmpty())
        return Clean;
    // A result counts as spam only when every host offering it was caught with it.
    const auto all = [&hit](auto caught) { return std::all_of(hit.hosts.begin(), hit.hosts.end(), caught); };
    if (!hit.sha1Urn.isEmpty())
        return all([&](const QString& host) { return m_caughtFiles.contains(fileKey(host, hit.sha1Urn)); })
                   ? OneFileManyNames
                   : Clean;
    return all([&](const QString& host) { return m_caughtSizes.contains(sizeKey(host, hit.size)); })
               ? OneSizeManySearches
               : Clean;
}

void SpamRules::trustHost(const QString& host)
{
    m_trusted.insert(host);
    const QString prefix = host + QLatin1Char('|');
    for (QSet<QString>* caught : {&m_caughtFiles, &m_caughtSizes})
        caught->removeIf([&prefix](const QString& key) { return key.startsWith(prefix); });
    for (QHash<QString, QSet<QString>>* notes : {&m_namesOfFile, &m_namesOfSize, &m_queriesOfSize})
        notes->removeIf([&prefix](const auto& note) { return note.key().startsWith(prefix); });
}
