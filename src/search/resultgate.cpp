// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/resultgate.h"

#include "platform/searchhost.h"
#include "settings/options.h"

#include <algorithm>

namespace {

SpamRules::Hit hitOf(const ResultRow& row)
{
    // Unlike the view's own hitOf, this one also gives the rules the urn.
    return {row.searchId, row.fileName, row.size, row.sha1Urn, row.sources, row.hosts};
}

// A file, by its SHA-1, or by its name and size when no host named one.
QString fileKey(const ResultRow& row)
{
    // The urn is uppercased so that urns differing only in case give one key; without one, e.g.
    // "song.mp3|4000000" stands for the file.
    return row.sha1Urn.isEmpty() ? row.fileName.toLower() + QLatin1Char('|') + QString::number(row.size)
                                 : row.sha1Urn.toUpper();
}

} // namespace

ResultGate::ResultGate(ResultsModel& results, SearchHost& host, const TOptions& options)
    : m_results(results), m_host(host), m_options(options)
{
}

void ResultGate::loadSpamList(const QString& path)
{
    // Replaces any list loaded before; whether the load succeeded is not checked here.
    m_spamList = SpamList(path);
    m_spamList.load();
}

void ResultGate::searchStarted(int32_t searchId, const QString& query)
{
    m_spamRules.searchStarted(searchId, query);
}

void ResultGate::browseStarted(int32_t searchId)
{
    m_spamRules.searchStarted(searchId, QString());
    // The status says "Files" instead of "Search Results" until clear().
    m_browsing = true;
    showResultCount();
}

void ResultGate::clear()
{
    m_browsing = false;
    m_results.clear();
    m_hidden.clear();
    m_hiddenInLibrary.clear();
    m_hiddenListed = 0;
    m_countedShown = 0;
    m_countedHidden = 0;
    // The status is reset directly rather than through showResultCount.
    m_host.SetStatusText(1, tr(" Search Results: 0"));
}

ResultGate::Verdict ResultGate::admit(ResultRow row, Listing listing)
{
    // The lookup can turn any result's status to In Library, overriding what it came with.
    if (inLibrary(row.sha1Urn, row.artist, row.title))
        row.status = InLibraryStatus;
    const bool inLibrary = row.status == InLibraryStatus;
    // Kept out as already in the library: not counted, so the count shown stays.
    if (inLibrary && m_options.HideInLibrary) {
        // A CountOnly result in the library is not stored at all, and is counted nowhere.
        if (listing == Listing::List)
            m_hiddenInLibrary.push_back(std::move(row));
        return Verdict::InLibrary;
    }
    if (!admitUnlessSpam(std::move(row), listing))
        return Verdict::Spam;
    // With the option off, a result in the library is still listed and judged, and reports
    // InLibrary unless hidden as spam.
    return inLibrary ? Verdict::InLibrary : Verdict::Listed;
}

bool ResultGate::admitUnlessSpam(ResultRow row, Listing listing)
{
    // Observed before spamReason, so the rules judge this result with it already counted.
    const bool caught = m_spamRules.observe(hitOf(row));
    row.hiddenAs = spamReason(row);
    const bool clean = row.hiddenAs.isEmpty();
    if (listing == Listing::CountOnly) {
        // CountOnly results are only tallied: rejudge never sees them again, so their tallies keep
        // the verdict they got here.
        ++(clean ? m_countedShown : m_countedHidden);
    } else if (clean || m_showHidden) {
        // Greyed rows are counted as they are listed so that showResultCount need not walk the
        // list.
        m_hiddenListed += clean ? 0 : 1;
        m_results.append(std::move(row));
    } else
        m_hidden.push_back(std::move(row));
    if (caught)
        rejudge();
    else
        showResultCount();
    return clean;
}

void ResultGate::update(int32_t searchId, int32_t resultId, int32_t hosts, const QStringList& sources)
{
    // A result is in one place: the list, the rows hidden as already in the library, or those
    // hidden as spam.
    const int row = m_results.find(searchId, resultId);
    if (row >= 0) {
        m_results.setHosts(row, hosts);
        if (!sources.isEmpty())
            m_results.setSources(row, sources);
        // A hidden result listed greyed may be spam no more.
        if (!m_results.at(row).hiddenAs.isEmpty())
            rejudge();
        return;
    }
    if (updateKeptOut(m_hiddenInLibrary, searchId, resultId, hosts, sources))
        return;
    // A hidden result that more hosts now offer may be listed after all.
    if (updateKeptOut(m_hidden, searchId, resultId, hosts, sources))
        rejudge();
}

bool ResultGate::updateKeptOut(std::vector<ResultRow>& rows, int32_t searchId, int32_t resultId,
                               int32_t hosts, const QStringList& sources)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ResultRow& r) {
        return r.searchId == searchId && r.resultId == resultId;
    });
    if (it == rows.end())
        return false;
    it->hosts = hosts;
    if (!sources.isEmpty())
        it->sources = sources;
    return true;
}

QString ResultGate::spamReason(const ResultRow& row) const
{
    // Most searches have no file marked either way in this session: the key, made of the
    // lowered name, is then not made for every result.
    const QString file = m_notSpam.isEmpty() && m_markedHere.isEmpty() ? QString() : fileKey(row);
    // A file the user said is not spam overrides every mark and rule.
    if (m_notSpam.contains(file))
        return {};
    // Order of the checks sets the reason shown: marks on the file come before marks on its hosts,
    // and both before the rules.
    if (m_spamList.hasUrn(row.sha1Urn) || m_markedHere.contains(file))
        return tr("Marked as spam");
    // An empty urn makes this a check of the sources alone.
    if (m_spamList.marks(QString(), row.sources))
        return tr("Its host is marked as spam");
    switch (m_spamRules.verdict(hitOf(row))) {
    case SpamRules::QueryEcho:
        return tr("Named as the search itself, by one host only");
    case SpamRules::OneFileManyNames:
        return tr("Its host offers this file under many names");
    case SpamRules::OneSizeManySearches:
        return tr("Its host answers many searches with files of this size");
    case SpamRules::Clean:
        break;
    }
    return {};
}

void ResultGate::rejudge()
{
    // Walks backwards so removals do not skip rows; while hidden rows are shown, a spam row stays
    // and only its greyed reason changes.
    for (int row = m_results.rowCount() - 1; row >= 0; --row) {
        const QString reason = spamReason(m_results.at(row));
        if (!reason.isEmpty() && !m_showHidden) {
            // Copied before removal, as at() refers to the row being removed.
            ResultRow hidden = m_results.at(row);
            hidden.hiddenAs = reason;
            m_hidden.push_back(std::move(hidden));
            m_results.removeRowAt(row);
        } else if (reason != m_results.at(row).hiddenAs) {
            m_results.setHiddenAs(row, reason);
        }
    }
    for (auto it = m_hidden.begin(); it != m_hidden.end();) {
        it->hiddenAs = spamReason(*it);
        if (it->hiddenAs.isEmpty() || m_showHidden) {
            // Rows coming back are appended at the end, so they do not take their earlier place.
            m_results.append(std::move(*it));
            it = m_hidden.erase(it);
        } else {
            ++it;
        }
    }
    // Recounted from the whole list, which resets any drift in the running count.
    m_hiddenListed = int(std::count_if(m_results.rows().begin(), m_results.rows().end(),
                                       [](const ResultRow& r) { return !r.hiddenAs.isEmpty(); }));
    showResultCount();
}

int ResultGate::hiddenCount() const
{
    return int(m_hidden.size()) + m_hiddenListed + m_countedHidden;
}

void ResultGate::showResultCount()
{
    const int hidden = hiddenCount();
    // A host's list counts its files; a search its results.
    const int count = m_results.rowCount() - (m_showHidden ? m_hiddenListed : 0) + m_countedShown;
    const QString shown = m_browsing ? tr(" Files: %1").arg(count) : tr(" Search Results: %1").arg(count);
    m_host.SetStatusText(1, hidden == 0 ? shown : shown + tr(" (%1 hidden)").arg(hidden));
}

void ResultGate::mark(const std::vector<int>& rows, bool hosts)
{
    for (int row : rows) {
        const ResultRow& result = m_results.at(row);
        const QString file = fileKey(result);
        // A mark drops any earlier "not spam" for the file, which would otherwise override it.
        m_notSpam.remove(file);
        // A file without an urn cannot be written to the spam list, so it is marked for this
        // session only.
        if (result.sha1Urn.isEmpty())
            m_markedHere.insert(file);
        else
            m_spamList.markUrn(result.sha1Urn);
        // When asked, every source of the row is marked, not only a sole one.
        if (hosts)
            for (const QString& host : result.sources)
                m_spamList.markHost(host);
    }
    saveAndRejudge();
}

void ResultGate::notSpam(const std::vector<int>& rows)
{
    for (int row : rows) {
        const ResultRow& result = m_results.at(row);
        // Rows not hidden have no marks to take back and are skipped.
        if (result.hiddenAs.isEmpty())
            continue;
        const QString file = fileKey(result);
        m_markedHere.remove(file);
        m_notSpam.insert(file);
        m_spamList.unmarkUrn(result.sha1Urn);
        for (const QString& host : result.sources) {
            m_spamList.unmarkHost(host);
            m_spamRules.trustHost(host);
        }
    }
    saveAndRejudge();
}

void ResultGate::saveAndRejudge()
{
    if (!m_spamList.save())
        qWarning("The spam list could not be written");
    rejudge();
}

void ResultGate::setShowHidden(bool show)
{
    // Unchanged, nothing is rejudged.
    if (m_showHidden == show)
        return;
    m_showHidden = show;
    rejudge();
}

void ResultGate::applyHideInLibrary()
{
    const int before = m_results.rowCount();
    if (m_options.HideInLibrary) {
        // Walking backwards while inserting at the front keeps the kept-out rows in list order.
        for (int row = m_results.rowCount() - 1; row >= 0; --row) {
            if (m_results.at(row).status != InLibraryStatus)
                continue;
            // A greyed row leaving the list no longer counts as listed hidden.
            m_hiddenListed -= m_results.at(row).hiddenAs.isEmpty() ? 0 : 1;
            m_hiddenInLibrary.insert(m_hiddenInLibrary.begin(), m_results.at(row));
            m_results.removeRowAt(row);
        }
        // The count is refreshed only when a row actually left.
        if (m_results.rowCount() != before)
            showResultCount();
    } else if (!m_hiddenInLibrary.empty()) {
        // Rows come back at the end of the list; rejudge then sends those still spam to m_hidden
        // and recounts the greyed ones.
        for (ResultRow& row : m_hiddenInLibrary)
            m_results.append(std::move(row));
        m_hiddenInLibrary.clear();
        // Those hidden as spam too stay hidden.
        rejudge();
    }
}
