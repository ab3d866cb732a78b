#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>

// Rules that tell the common kinds of fake results apart without the user's mark: a file named
// after the query itself that only one host offers (an honest file named so is shared by
// others too), one host sending the same size under many names for one search, and a host that
// answers every search whatever it asks.
class SpamRules final {
public:
    // Different names of one size from one host for one search that make that host a spammer for it.
    static constexpr int SameSizeNames = 3;
    // Searches in a row, with different queries, that a host answering each is taken to answer anything.
    static constexpr int EverySearch = 5;
    // Beyond this many remembered host/size pairs of a search, the oldest search's notes go first.
    static constexpr int MaxNotes = 20000;

    enum Verdict { Clean, QueryEcho, SameSizeManyNames, AnswersEverything };

    struct Hit {
        int32_t searchId = 0;
        QString fileName;
        int32_t size = 0;
        QStringList hosts;     // "ip:port", or the servent GUID in hex of a firewalled host
        int32_t hostCount = 0; // hosts known to offer it, when more than are listed
    };

    void searchStarted(int32_t searchId, const QString& query);
    // Takes note of a hit; true when that caught a host, so that results already judged may
    // now be judged otherwise.
    bool observe(const Hit& hit);
    Verdict verdict(const Hit& hit) const;

    // The name without its extension equals the query, in either's case, with "_" as a blank
    // and runs of blanks as one.
    static bool echoesQuery(const QString& fileName, const QString& query);

private:
    static QString loose(const QString& text);
    bool answersEverything(const QString& host) const;
    void forgetSearch(int32_t searchId);

    struct Search {
        int32_t id = 0;
        QString query;                                    // loose
        QHash<QString, QSet<QString>> namesBySizeAndHost; // "host|size" -> names (at most SameSizeNames)
        QSet<QString> caught;                             // "host|size" that reached SameSizeNames
    };
    QList<Search> m_searches; // the last EverySearch searches with different queries, oldest first
    QHash<QString, QSet<int32_t>> m_answered; // host -> the searches of m_searches it answered
    QSet<QString> m_answeringEverything;
};
