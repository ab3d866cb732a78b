// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>

// Rules that tell fake results apart without the user's mark, by signatures that honest hosts do
// not have, however large their library or however alike the tracks of an album:
// - a file named after the query itself that only one host offers (an honest file named so is
//   shared by others too);
// - one host offering one file (one SHA-1) under several different names, as a spammer does that
//   names its one file after every query;
// - one host answering several different searches with files of one size under different names,
//   without a SHA-1 to tell them apart (a spammer that gives no hash). Files that name their
//   SHA-1s are told apart by them: an album of equal-length tracks is not one file.
// What a rule catches is that host's file (or that size), not the host's whole library. A host
// the user says is no spammer is never caught again in the session.
class SpamRules final {
public:
    // Different names of one file from one host that make it that host's spam.
    static constexpr int NamesOfOneFile = 3;
    // Different searches answered by one host with one size (under as many different names, and
    // without a SHA-1) that make that size that host's spam.
    static constexpr int SearchesOfOneSize = 4;
    // Remembered host/file notes; beyond this many the notes start again (what was caught stays).
    static constexpr int MaxNotes = 20000;
    // Searches whose queries are remembered to tell whether two searches ask the same.
    static constexpr int MaxSearches = 200;

    enum Verdict { Clean, QueryEcho, OneFileManyNames, OneSizeManySearches };

    struct Hit {
        int32_t searchId = 0;
        QString fileName;
        int32_t size = 0;
        QString sha1Urn;       // empty when the hit named none
        QStringList hosts;     // "ip:port", or the servent GUID in hex of a firewalled host
        int32_t hostCount = 0; // hosts known to offer it, when more than are listed
    };

    void searchStarted(int32_t searchId, const QString& query);
    // Takes note of a new result (its name is the first host's); true when that caught a host,
    // so that results already judged may now be judged otherwise.
    bool observe(const Hit& hit);
    Verdict verdict(const Hit& hit) const;
    // The user says the host is no spammer: what the rules caught of it is forgotten, and they
    // catch nothing of it again.
    void trustHost(const QString& host);

    // The name without its extension equals the query, in either's case, with "_" as a blank
    // and runs of blanks as one.
    static bool echoesQuery(const QString& fileName, const QString& query);

private:
    static QString loose(const QString& text);
    static QString baseName(const QString& fileName);
    static QString fileKey(const QString& host, const QString& sha1Urn);
    static QString sizeKey(const QString& host, int32_t size);
    // Forgets the notes, but not what they caught, once there are too many.
    void boundNotes();

    QHash<int32_t, QString> m_queries;             // search -> its query, loose
    QHash<QString, QSet<QString>> m_namesOfFile;   // "host|urn" -> its names (up to NamesOfOneFile)
    QHash<QString, QSet<QString>> m_namesOfSize;   // "host|size" -> its names, for hits without a SHA-1
    QHash<QString, QSet<QString>> m_queriesOfSize; // "host|size" -> the queries it answered
    QSet<QString> m_caughtFiles;                   // "host|urn"
    QSet<QString> m_caughtSizes;                   // "host|size"
    QSet<QString> m_trusted;                       // hosts
};
