// SPDX-License-Identifier: GPL-3.0-or-later
// The Search view's results: which results are kept, how they are shown and updated, and how
// they are sent to download.

#include "common/formatting.h"
#include "common/magnetlink.h"
#include "common/mediatypes.h"
#include "common/stringutils.h"
#include "common/textcompare.h"
#include "platform/searchhost.h"
#include "platform/systemicons.h"
#include "search/frasearch.h"
#include "settings/options.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

namespace {

// File names longer than this many characters are dropped before any other check in
// ResultReceived.
constexpr int kMaxNameLength = 128;
// Results whose reported size is under this many bytes are dropped, whatever their name.
constexpr int32_t kMinSize = 102400;
constexpr int kEventsEveryMilliseconds = 15;

// Compares by ASCII lowercasing only, so letters outside ASCII must match case exactly; an empty
// part never matches, so an empty filter rejects every result in the substring modes of
// acceptResult.
bool contains(const QString& text, const QString& part)
{
    return !part.isEmpty() && LowerAscii(text).contains(LowerAscii(part));
}

} // namespace

// Only a base name with exactly one dash is split: "Band - Song" yields tokens 1 and 2 around the
// dash, each passed through TrimControls, while "Song" or "A - B - C" yields an empty artist and
// the whole base as title.
std::pair<QString, QString> TfraSearch::SplitArtistTitle(const QString& name)
{
    const QString base = FileTitle(name);
    if (base.count(QLatin1Char('-')) != 1)
        return {QString(), base};
    const QString dash = QStringLiteral("-");
    return {TStringUtils::TrimControls(TStringUtils::GetToken(base, dash, 1)),
            TStringUtils::TrimControls(TStringUtils::GetToken(base, dash, 2))};
}

// An empty artist always rejects, so a name without exactly one dash is never accepted in any
// mode. Mode 1 checks the artist only (ASCII case-insensitive equality when chkMatchArtist is
// checked, else substring). Mode 2 with chkMatchSong checked needs both artist and title equal;
// unchecked, it looks at the title alone and ignores the artist. Every other mode accepts.
bool TfraSearch::acceptResult(const QString& artist, const QString& title) const
{
    if (artist.isEmpty())
        return false;
    switch (SearchMode) {
    case 1:
        return chkMatchArtist->isChecked() ? LowerAscii(artist) == LowerAscii(ArtistFilter)
                                           : contains(artist, ArtistFilter);
    case 2:
        return chkMatchSong->isChecked()
                   ? LowerAscii(artist) == LowerAscii(ArtistFilter) && LowerAscii(title) == LowerAscii(TitleFilter)
                   : contains(title, TitleFilter);
    default:
        return true;
    }
}

void TfraSearch::ResultReceived(int32_t searchId, int32_t resultId, const QString& fileName,
                                int32_t fileSize, int32_t hosts, const ResultExtras& extras)
{
    // Results are ignored unless the search button reads "Stop Search".
    if (cmdSearch->text() != QStringLiteral("Stop Search"))
        return;
    // Order of the checks is cheapest first: length, then size, then the media type lookup; any
    // failure drops the result silently, and it is never counted.
    if (fileName.size() > kMaxNameLength || fileSize < kMinSize ||
        MediaTypeOf(fileName) != QStringLiteral("Audio"))
        return;
    QString name = fileName;
    // Underscores become spaces before splitting, and the listed name keeps the spaces.
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    const auto [artist, title] = SplitArtistTitle(name);
    if (acceptResult(artist, title)) {
        ResultRow row{name,           title,          artist,
                      hosts,          fileSize,       QString(),
                      searchId,       resultId,       SystemIcons::shared().IconIndexForName(name),
                      extras.sha1Urn, extras.sources, extras.bitRate,
                      extras.seconds, QString()};
        // With no library lookup set, no result is marked as in the library.
        if (m_inLibrary && m_inLibrary(row.sha1Urn, artist, title))
            row.status = InLibraryStatus;
        // Kept out as already in the library: not counted, so the count shown stays.
        if (row.status == InLibraryStatus && m_options.HideInLibrary)
            m_hiddenInLibrary.push_back(std::move(row));
        else
            admitResult(std::move(row));
    }
    // A flood of results must not freeze the window, nor repaint it for every single result:
    // pending events run at most every few milliseconds.
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= kEventsEveryMilliseconds) {
        QCoreApplication::processEvents();
        // The timer restarts after pumping, so the interval is measured from the last pump rather
        // than from the first result.
        m_sinceEvents.start();
    }
}

void TfraSearch::ResultUpdated(int32_t searchId, int32_t resultId, int32_t hosts,
                               const QStringList& sources)
{
    if (cmdSearch->text() != QStringLiteral("Stop Search"))
        return;
    // A result is in one place: the list, the rows hidden as already in the library, or those
    // hidden as spam.
    const int row = m_results->find(searchId, resultId);
    if (row >= 0) {
        m_results->setHosts(row, hosts);
        if (!sources.isEmpty())
            m_results->setSources(row, sources);
        // A hidden result listed greyed may be spam no more.
        if (!m_results->at(row).hiddenAs.isEmpty())
            rejudge();
        return;
    }
    // Not in the list: the rows kept out as in the library are tried first, then updateHidden,
    // which may also move a spam-hidden row back into the list.
    if (!updateKeptOut(m_hiddenInLibrary, searchId, resultId, hosts, sources))
        updateHidden(searchId, resultId, hosts, sources);
}

void TfraSearch::CopyMagnetLinks()
{
    QStringList links;
    // The links follow the order of the selection, not the order of the rows.
    for (const QModelIndex& index : lvwResults->selectionModel()->selectedRows()) {
        const ResultRow& row = m_results->at(index.row());
        // Rows without a SHA-1 urn give no link; when none has one, the clipboard is left as it
        // was.
        if (!row.sha1Urn.isEmpty())
            links << MagnetLink{row.sha1Urn, row.fileName, row.size}.text();
    }
    if (!links.isEmpty())
        QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
}

void TfraSearch::DownloadSelected()
{
    QItemSelectionModel* selection = lvwResults->selectionModel();
    // The notice is shown once before all downloads, and only when something is selected and the
    // option asks for it.
    if (selection->hasSelection() && m_options.ShowLegalNotice)
        m_host.ShowLegalNoticeDialog();
    for (int row = 0; row < m_results->rowCount(); ++row) {
        if (!selection->isRowSelected(row, {}))
            continue;
        // The status is set before the engine is asked, while the row index still refers to this
        // result.
        m_results->setStatus(row, QStringLiteral("Downloading"));
        const ResultRow& result = m_results->at(row);
        m_host.StartDownload(result.searchId, result.resultId);
    }
    lvwResults->clearSelection();
}
