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

bool SpamRules::echoesQuery(const QString& fileName, const QString& query)
{
    QString base = fileName;
    // Names come from peers and may use either separator.
    base = base.mid(std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (const qsizetype dot = base.lastIndexOf(QLatin1Char('.')); dot > 0)
        base.truncate(dot);
    const QString wanted = loose(query);
    return !wanted.isEmpty() && loose(base) == wanted;
}

void SpamRules::searchStarted(int32_t searchId, const QString& query)
{
    const QString wanted = loose(query);
    // The same query asked again is the same question: it does not count twice.
    for (qsizetype i = m_searches.size() - 1; i >= 0; --i)
        if (m_searches[i].query == wanted)
            forgetSearch(m_searches[i].id);
    if (m_searches.size() >= EverySearch)
        forgetSearch(m_searches.front().id);
    m_searches.append({searchId, wanted, {}, {}});
}

void SpamRules::forgetSearch(int32_t searchId)
{
    const auto it = std::find_if(m_searches.begin(), m_searches.end(),
                                 [searchId](const Search& s) { return s.id == searchId; });
    if (it == m_searches.end())
        return;
    m_searches.erase(it);
    for (auto host = m_answered.begin(); host != m_answered.end();) {
        host->remove(searchId);
        host = host->isEmpty() ? m_answered.erase(host) : std::next(host);
    }
}

bool SpamRules::answersEverything(const QString& host) const
{
    if (m_searches.size() < EverySearch)
        return false;
    const QSet<int32_t> answered = m_answered.value(host);
    return std::all_of(m_searches.begin(), m_searches.end(),
                       [&answered](const Search& s) { return answered.contains(s.id); });
}

bool SpamRules::observe(const Hit& hit)
{
    const auto search = std::find_if(m_searches.begin(), m_searches.end(),
                                     [&hit](const Search& s) { return s.id == hit.searchId; });
    if (search == m_searches.end())
        return false;
    bool caught = false;
    const QString name = loose(hit.fileName);
    for (const QString& host : hit.hosts) {
        m_answered[host].insert(hit.searchId);
        if (!m_answeringEverything.contains(host) && answersEverything(host)) {
            m_answeringEverything.insert(host);
            caught = true;
        }
        const QString key = host + QLatin1Char('|') + QString::number(hit.size);
        if (search->caught.contains(key))
            continue;
        if (search->namesBySizeAndHost.size() >= MaxNotes && !search->namesBySizeAndHost.contains(key))
            continue;
        QSet<QString>& names = search->namesBySizeAndHost[key];
        names.insert(name);
        if (names.size() >= SameSizeNames) {
            search->caught.insert(key);
            search->namesBySizeAndHost.remove(key);
            caught = true;
        }
    }
    return caught;
}

SpamRules::Verdict SpamRules::verdict(const Hit& hit) const
{
    const auto search = std::find_if(m_searches.begin(), m_searches.end(),
                                     [&hit](const Search& s) { return s.id == hit.searchId; });
    if (search == m_searches.end())
        return Clean;
    if (std::max<qsizetype>(hit.hosts.size(), hit.hostCount) < 2 && echoesQuery(hit.fileName, search->query))
        return QueryEcho;
    if (hit.hosts.isEmpty())
        return Clean;
    // A result counts as a host's spam only when every host offering it is caught.
    const auto all = [&hit](auto caught) { return std::all_of(hit.hosts.begin(), hit.hosts.end(), caught); };
    if (all([&](const QString& host) {
            return search->caught.contains(host + QLatin1Char('|') + QString::number(hit.size));
        }))
        return SameSizeManyNames;
    if (all([this](const QString& host) { return m_answeringEverything.contains(host); }))
        return AnswersEverything;
    return Clean;
}
