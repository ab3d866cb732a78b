// The Search view's aids against fake results and for looking further: results hidden as spam
// (marked by the user or caught by the rules) and counted, and browsing the host of a result.

#include "platform/searchhost.h"
#include "search/frasearch.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <algorithm>

namespace {

// Gathers the fields the spam rules judge a hit by.
SpamRules::Hit hitOf(const ResultRow& row)
{
    return {row.searchId, row.fileName, row.size, row.sources, row.hosts};
}

} // namespace

// A row is spam when the user's list marks its urn or one of its sources, or when any rule's
// verdict is not Clean.
bool TfraSearch::isSpam(const ResultRow& row) const
{
    return m_spamList.marks(row.sha1Urn, row.sources) || m_spamRules.verdict(hitOf(row)) != SpamRules::Clean;
}

void TfraSearch::admitResult(ResultRow row)
{
    // The hit is observed before isSpam, so the rules already count this result when judging it; a
    // true return means a rule newly caught something, which may turn rows already listed into
    // spam.
    const bool caught = m_spamRules.observe(hitOf(row));
    if (isSpam(row))
        m_hidden.push_back(std::move(row));
    else
        m_results->append(std::move(row));
    if (caught)
        hideSpamRows();
    // The count is refreshed on every admission, listed or hidden.
    showResultCount();
}

void TfraSearch::hideSpamRows()
{
    // Walks backwards so that removing a row does not shift rows not yet visited; rows only ever
    // move from the list to m_hidden here, never back.
    for (int row = m_results->rowCount() - 1; row >= 0; --row) {
        if (!isSpam(m_results->at(row)))
            continue;
        // The row is copied before removal, since the reference from at() no longer refers to it
        // afterwards.
        m_hidden.push_back(m_results->at(row));
        m_results->removeRowAt(row);
    }
}

void TfraSearch::updateHidden(int32_t searchId, int32_t resultId, int32_t hosts, const QStringList& sources)
{
    ResultRow* row = updateKeptOut(m_hidden, searchId, resultId, hosts, sources);
    // A row still judged spam stays in m_hidden with its new hosts and sources.
    if (!row || isSpam(*row))
        return;
    m_results->append(std::move(*row));
    // The index is taken from the pointer before erasing; the moved-from element is what gets
    // erased.
    m_hidden.erase(m_hidden.begin() + (row - m_hidden.data()));
    showResultCount();
}

// Linear search for the first row with both ids; the returned pointer points into rows and holds
// only until rows changes.
ResultRow* TfraSearch::updateKeptOut(std::vector<ResultRow>& rows, int32_t searchId, int32_t resultId,
                                     int32_t hosts, const QStringList& sources)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ResultRow& r) {
        return r.searchId == searchId && r.resultId == resultId;
    });
    if (it == rows.end())
        return nullptr;
    it->hosts = hosts;
    if (!sources.isEmpty())
        it->sources = sources;
    return &*it;
}

void TfraSearch::showResultCount()
{
    const QString shown = QStringLiteral(" Search Results: %1").arg(m_results->rowCount());
    // The hidden count is appended only when something is hidden.
    m_host.SetStatusText(1, m_hidden.empty() ? shown
                                             : shown + QStringLiteral(" (%1 hidden)").arg(m_hidden.size()));
}

void TfraSearch::MarkAsSpam()
{
    const QItemSelectionModel* selection = lvwResults->selectionModel();
    for (int row = 0; row < m_results->rowCount(); ++row) {
        if (!selection->isRowSelected(row, {}))
            continue;
        const ResultRow& result = m_results->at(row);
        m_spamList.markUrn(result.sha1Urn);
        // A host is marked only for a file it alone offers: hosts that share an honest copy of a
        // file marked by mistake stay listed.
        if (result.sources.size() == 1)
            m_spamList.markHost(result.sources.front());
    }
    lvwResults->clearSelection();
    if (!m_spamList.save())
        qWarning("The spam list could not be written");
    // Rows are rechecked against the new marks after the selection is cleared.
    hideSpamRows();
    showResultCount();
}

QString TfraSearch::browsableHost() const
{
    // Accepts four dot-separated groups of one to three digits, a colon and one to five digits;
    // the digits' values are not checked.
    static const QRegularExpression address(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}:\\d{1,5}$"));
    const QItemSelectionModel* selection = lvwResults->selectionModel();
    // Rows are taken in table order, and the first matching source of the first such row wins.
    for (int row = 0; row < m_results->rowCount(); ++row) {
        if (!selection->isRowSelected(row, {}))
            continue;
        for (const QString& host : m_results->at(row).sources)
            if (address.match(host).hasMatch())
                return host;
    }
    return {};
}

void TfraSearch::BrowseHost()
{
    const QString host = browsableHost();
    if (host.isEmpty())
        return;
    // The running search ends and the list empties before the browse starts, so only the host's
    // files are listed.
    EndSearch();
    emptyResults();
    m_results->setSortState(0);
    CurrentSearchID = m_host.SearchBrowse(host);
    // A browse has no query, so the rules get an empty one.
    m_spamRules.searchStarted(CurrentSearchID, QString());
    cmdSearch->setText(QStringLiteral("Stop Search"));
    // A host's list comes whole: there is no more to ask for.
    cmdSearchMore->setEnabled(false);
}
