// SPDX-License-Identifier: GPL-3.0-or-later
// The Search view's results kept out of the list: those hidden as spam (marked by the user or
// caught by the rules), counted, shown on request and taken back, and those already in the
// library, kept out while the option hides them.

#include "platform/searchhost.h"
#include "search/frasearch.h"
#include "settings/options.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

namespace {

// Packs the row fields the spam rules judge into one hit.
SpamRules::Hit hitOf(const ResultRow& row)
{
    return {row.searchId, row.fileName, row.size, row.sha1Urn, row.sources, row.hosts};
}

// A file, by its SHA-1, or by its name and size when no host named one.
QString fileKey(const ResultRow& row)
{
    // Names are lowercased and URNs uppercased, so a difference in case gives the same key; e.g.
    // "Song.MP3" of 5000 bytes gives "song.mp3|5000".
    return row.sha1Urn.isEmpty() ? row.fileName.toLower() + QLatin1Char('|') + QString::number(row.size)
                                 : row.sha1Urn.toUpper();
}

} // namespace

QString TfraSearch::spamReason(const ResultRow& row) const
{
    // The checks run in order: the user's Not Spam overrides everything, then the user's own
    // marks, then marked hosts, then the automatic rules. An empty string means the row shows
    // normally.
    const QString file = fileKey(row);
    if (m_notSpam.contains(file))
        return {};
    if (m_spamList.hasUrn(row.sha1Urn) || m_markedHere.contains(file))
        return QStringLiteral("Marked as spam");
    if (m_spamList.marks(QString(), row.sources))
        return QStringLiteral("Its host is marked as spam");
    switch (m_spamRules.verdict(hitOf(row))) {
    case SpamRules::QueryEcho:
        return QStringLiteral("Named as the search itself, by one host only");
    case SpamRules::OneFileManyNames:
        return QStringLiteral("Its host offers this file under many names");
    case SpamRules::OneSizeManySearches:
        return QStringLiteral("Its host answers many searches with files of this size");
    case SpamRules::Clean:
        break;
    }
    return {};
}

void TfraSearch::admitResult(ResultRow row)
{
    // observe runs before judging, so this hit counts toward the rules; when it catches something,
    // every row is judged again, since earlier rows may now be spam.
    const bool caught = m_spamRules.observe(hitOf(row));
    row.hiddenAs = spamReason(row);
    // With Show Hidden on, spam rows stay in the list with their reason set; otherwise they wait
    // in m_hidden.
    if (row.hiddenAs.isEmpty() || m_showHidden)
        m_results->append(std::move(row));
    else
        m_hidden.push_back(std::move(row));
    if (caught)
        rejudge();
    else
        showResultCount();
}

void TfraSearch::rejudge()
{
    // Walks backwards so that removeRowAt does not shift rows still to be visited.
    for (int row = m_results->rowCount() - 1; row >= 0; --row) {
        const QString reason = spamReason(m_results->at(row));
        if (!reason.isEmpty() && !m_showHidden) {
            ResultRow hidden = m_results->at(row);
            hidden.hiddenAs = reason;
            m_hidden.push_back(std::move(hidden));
            m_results->removeRowAt(row);
        } else if (reason != m_results->at(row).hiddenAs) {
            m_results->setHiddenAs(row, reason);
        }
    }
    // Kept-out rows come back when no reason remains or hidden rows are shown; erase returns the
    // next iterator, so no row is skipped.
    for (auto it = m_hidden.begin(); it != m_hidden.end();) {
        it->hiddenAs = spamReason(*it);
        if (it->hiddenAs.isEmpty() || m_showHidden) {
            m_results->append(std::move(*it));
            it = m_hidden.erase(it);
        } else {
            ++it;
        }
    }
    showResultCount();
}

int TfraSearch::HiddenCount() const
{
    // The count covers the kept-out rows and the listed rows that carry a reason.
    int listed = 0;
    for (int row = 0; row < m_results->rowCount(); ++row)
        listed += m_results->at(row).hiddenAs.isEmpty() ? 0 : 1;
    return int(m_hidden.size()) + listed;
}

void TfraSearch::updateHidden(int32_t searchId, int32_t resultId, int32_t hosts, const QStringList& sources)
{
    // A hidden row's new sources may change a host mark's verdict, so everything is judged again
    // after an update.
    if (updateKeptOut(m_hidden, searchId, resultId, hosts, sources))
        rejudge();
}

ResultRow* TfraSearch::updateKeptOut(std::vector<ResultRow>& rows, int32_t searchId, int32_t resultId,
                                     int32_t hosts, const QStringList& sources)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ResultRow& r) {
        return r.searchId == searchId && r.resultId == resultId;
    });
    if (it == rows.end())
        return nullptr;
    it->hosts = hosts;
    // An empty sources list leaves the known sources as they were.
    if (!sources.isEmpty())
        it->sources = sources;
    return &*it;
}

void TfraSearch::showResultCount()
{
    const int hidden = HiddenCount();
    // Listed hidden rows are subtracted so the count is of normal results; e.g. 12 rows with 3
    // hidden and shown give "Search Results: 9 (3 hidden)".
    const QString shown =
        QStringLiteral(" Search Results: %1").arg(m_results->rowCount() - (m_showHidden ? hidden : 0));
    m_host.SetStatusText(1, hidden == 0 ? shown : shown + QStringLiteral(" (%1 hidden)").arg(hidden));
}

std::vector<int> TfraSearch::selectedRows() const
{
    std::vector<int> rows;
    const QItemSelectionModel* selection = lvwResults->selectionModel();
    // Every model row is tested against the view's selection, which gives the indices in ascending
    // order.
    for (int row = 0; row < m_results->rowCount(); ++row)
        if (selection->isRowSelected(row, {}))
            rows.push_back(row);
    return rows;
}

void TfraSearch::markSelected(bool hosts)
{
    for (int row : selectedRows()) {
        const ResultRow& result = m_results->at(row);
        const QString file = fileKey(result);
        m_notSpam.remove(file);
        // Files without a SHA-1 are marked only in m_markedHere, not in the saved spam list.
        if (result.sha1Urn.isEmpty())
            m_markedHere.insert(file);
        else
            m_spamList.markUrn(result.sha1Urn);
        if (hosts)
            for (const QString& host : result.sources)
                m_spamList.markHost(host);
    }
    lvwResults->clearSelection();
    // A failed save only warns; the marks still apply in this session.
    if (!m_spamList.save())
        qWarning("The spam list could not be written");
    rejudge();
}

void TfraSearch::MarkAsSpam()
{
    markSelected(false);
}

void TfraSearch::MarkHostsAsSpam()
{
    markSelected(true);
}

void TfraSearch::NotSpam()
{
    for (int row : selectedRows()) {
        const ResultRow& result = m_results->at(row);
        // Rows showing normally are skipped; only rows with a reason are taken back.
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
    lvwResults->clearSelection();
    if (!m_spamList.save())
        qWarning("The spam list could not be written");
    rejudge();
}

void TfraSearch::SetShowHidden(bool show)
{
    // setChecked re-enters through the box's signal with the same value; the inner call sets
    // m_showHidden and rejudges, and this outer one then returns at the equality check, so rejudge
    // runs once.
    if (chkShowHidden->isChecked() != show)
        chkShowHidden->setChecked(show); // comes back here by its signal
    if (m_showHidden == show)
        return;
    m_showHidden = show;
    rejudge();
}

void TfraSearch::ApplyHideInLibrary()
{
    const int before = m_results->rowCount();
    if (m_options.HideInLibrary) {
        // Walks backwards so removal skips no row; inserting at the front keeps the kept-out rows
        // in their list order.
        for (int row = m_results->rowCount() - 1; row >= 0; --row) {
            if (m_results->at(row).status != InLibraryStatus)
                continue;
            m_hiddenInLibrary.insert(m_hiddenInLibrary.begin(), m_results->at(row));
            m_results->removeRowAt(row);
        }
        // The count is refreshed only when rows actually left.
        if (m_results->rowCount() != before)
            showResultCount();
    } else if (!m_hiddenInLibrary.empty()) {
        // The rows come back at the end of the list, not in their old places.
        for (ResultRow& row : m_hiddenInLibrary)
            m_results->append(std::move(row));
        m_hiddenInLibrary.clear();
        // Those hidden as spam too stay hidden.
        rejudge();
    }
}
