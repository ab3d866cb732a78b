// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/resultsmodel.h"
#include "search/spamlist.h"
#include "search/spamrules.h"

#include <QCoreApplication>
#include <QSet>
#include <functional>
#include <vector>

class SearchHost;
class TOptions;

// Which results of the current search the list shows. Those hidden as spam (marked by the user
// or caught by the rules) are kept out, counted, shown greyed on request and taken back; those
// already in the library are kept out, uncounted, while the option hides them.
class ResultGate final {
    Q_DECLARE_TR_FUNCTIONS(ResultGate)
public:
    // Whether a file is in the music library already, by its SHA-1 urn (may be empty) or its
    // artist and title.
    using LibraryLookup =
        std::function<bool(const QString& sha1Urn, const QString& artist, const QString& title)>;
    // The status of a result already in the library.
    static inline const QString InLibraryStatus = QStringLiteral("In Library");

    ResultGate(ResultsModel& results, SearchHost& host, const TOptions& options);

    void setLibraryLookup(LibraryLookup lookup) { m_inLibrary = std::move(lookup); }
    // The files and hosts the user marked as spam, from the file at path (written back on
    // every change).
    void loadSpamList(const QString& path);
    void searchStarted(int32_t searchId, const QString& query);
    // A host's files listed as a search: the status counts "Files" until the next clear.
    void browseStarted(int32_t searchId);
    // Empties the list and forgets the results kept out of it.
    void clear();
    // What became of an admitted result: listed, in the library (listed or kept out), or hidden
    // as spam.
    enum class Verdict { Listed, InLibrary, Spam };
    // Whether the library holds a file already.
    bool inLibrary(const QString& sha1Urn, const QString& artist, const QString& title) const
    {
        return m_inLibrary && m_inLibrary(sha1Urn, artist, title);
    }
    // Lists an accepted result, or keeps it out of the list. A result that another view shows
    // (an album's track) is judged and counted alike but not listed: a list nobody sees would
    // hold a copy of every result.
    enum class Listing { List, CountOnly };
    Verdict admit(ResultRow row, Listing listing = Listing::List);
    // More hosts offer a result, wherever it is kept.
    void update(int32_t searchId, int32_t resultId, int32_t hosts, const QStringList& sources);

    // Marks these rows' files, and their hosts too when asked.
    void mark(const std::vector<int>& rows, bool hosts);
    // Takes back the marks that hide these rows (of their files and hosts) and trusts their
    // hosts for the rest of the session, so that no rule hides them again.
    void notSpam(const std::vector<int>& rows);
    void setShowHidden(bool show);
    // Results of the current search hidden as spam, listed or not.
    int hiddenCount() const;
    // Takes the results already in the library out of the list, or puts them back, as the
    // option to hide them now says.
    void applyHideInLibrary();

private:
    // Why a result is hidden as spam; empty when it is not.
    QString spamReason(const ResultRow& row) const;
    // Judges every result of the search again, after a rule caught a host or a mark changed: a
    // result now spam leaves the list (or is greyed while hidden ones are shown), one no longer
    // spam comes back.
    void rejudge();
    // False when the result is hidden as spam.
    bool admitUnlessSpam(ResultRow row, Listing listing);
    // Writes the marks and judges the results again by them.
    void saveAndRejudge();
    void showResultCount();
    // Brings the hosts and sources of a result kept out of the list up to date; false when
    // rows do not hold it.
    static bool updateKeptOut(std::vector<ResultRow>& rows, int32_t searchId, int32_t resultId, int32_t hosts,
                              const QStringList& sources);

    ResultsModel& m_results;
    SearchHost& m_host;
    const TOptions& m_options;
    LibraryLookup m_inLibrary;
    SpamList m_spamList{QString()};
    SpamRules m_spamRules;
    std::vector<ResultRow> m_hidden; // results of the current search hidden as spam, not listed
    // Listed results hidden as spam (greyed while hidden ones are shown), counted as they change
    // so that a result coming in does not walk the whole list for the status bar's count.
    int m_hiddenListed = 0;
    // Results counted but not listed (Listing::CountOnly): shown elsewhere, and hidden as spam.
    int m_countedShown = 0;
    int m_countedHidden = 0;
    bool m_showHidden = false;
    bool m_browsing = false;
    // Files marked as spam in this session that name no SHA-1 (so are not kept in spam.dat), and
    // files the user said are not spam; by SHA-1, or by name and size.
    QSet<QString> m_markedHere;
    QSet<QString> m_notSpam;
    // Results already in the library, kept out of the list while the option hides them.
    std::vector<ResultRow> m_hiddenInLibrary;
};
