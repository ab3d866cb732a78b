// SPDX-License-Identifier: GPL-3.0-or-later
#include "downloads/fradownloads.h"

#include "common/fileutils.h"
#include "common/magnetlink.h"
#include "common/mediatypes.h"
#include "downloads/progressdelegate.h"
#include "platform/dialogs.h"
#include "platform/downloadshost.h"
#include "platform/menucommand.h"
#include "platform/reportlist.h"
#include "platform/shortcutkey.h"
#include "settings/options.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Done with: cleared from the list on request, never cancelled again.
bool finished(DownloadStatus status)
{
    // Paused and failed rows are not finished: they can still be resumed or cancelled.
    return status == DownloadStatus::Complete || status == DownloadStatus::Cancelled;
}

} // namespace

TfraDownloads::TfraDownloads(DownloadsHost& host, TOptions& options, QWidget* parent)
    : ViewFrame(parent), m_host(host), m_options(options)
{
    // The model is a child of this frame and lives as long as it does.
    m_model = new DownloadsModel(this);
    lvwDownloads = new QTableView(this);
    lvwDownloads->setObjectName(QStringLiteral("lvwDownloads"));
    lvwDownloads->setAccessibleName(tr("Downloads"));
    lvwDownloads->setAccessibleDescription(
        tr("The files being downloaded; the context menu previews, pauses, resumes and cancels them"));
    lvwDownloads->setModel(m_model);
    // The progress column is drawn by a ProgressDelegate given ListHasFocus; eventFilter keeps
    // that flag in step with the list's focus.
    lvwDownloads->setItemDelegateForColumn(DownloadsModel::ProgressColumn,
                                           new ProgressDelegate(ListHasFocus, lvwDownloads));
    // Eight widths, one for each column in DownloadsModel's order.
    ConfigureReportList(lvwDownloads, {200, 75, 75, 75, 75, 75, 75, 75});
    lvwDownloads->installEventFilter(this);
    // A header click passes the column number to the model, which sorts the rows and tracks the
    // direction itself.
    connect(lvwDownloads->horizontalHeader(), &QHeaderView::sectionClicked, m_model,
            &DownloadsModel::columnClicked);
    connect(lvwDownloads, &QTableView::doubleClicked, this, &TfraDownloads::PreviewSelected);

    createMenu();
    // Delete cancels the selected downloads while the list has the keyboard.
    AddShortcutKey(lvwDownloads, {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut, this,
                   [this] { CancelDownloads(true); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvwDownloads);
}

void TfraDownloads::createMenu()
{
    popDownloads = new QMenu(this);
    popDownloads->setObjectName(QStringLiteral("popDownloads"));
    // Adds each command to popDownloads with its object name and a callback on this frame.
    const auto item = [this](const QString& caption, const char* name, auto action) {
        return AddMenuCommand(popDownloads, caption, name, this, action);
    };
    mnuPopDownloadsPreview = item(tr("Preview..."), "mnuPopDownloadsPreview", [this] { PreviewSelected(); });
    popDownloads->addSeparator();
    mnuPopDownloadsPause = item(tr("Pause"), "mnuPopDownloadsPause", [this] { PauseDownloads(true); });
    mnuPopDownloadsResume = item(tr("Resume"), "mnuPopDownloadsResume", [this] { ResumeDownloads(true); });
    mnuPopDownloadsCancel = item(tr("Cancel"), "mnuPopDownloadsCancel", [this] { CancelDownloads(true); });
    popDownloads->addSeparator();
    mnuPopDownloadsFindMoreSources =
        item(tr("Find More Hosts"), "mnuPopDownloadsFindMoreSources", [this] { FindMoreHosts(); });
    popDownloads->addSeparator();
    mnuPopDownloadsPauseAll =
        item(tr("Pause All"), "mnuPopDownloadsPauseAll", [this] { PauseDownloads(false); });
    mnuPopDownloadsResumeAll =
        item(tr("Resume All"), "mnuPopDownloadsResumeAll", [this] { ResumeDownloads(false); });
    mnuPopDownloadsCancelAll =
        item(tr("Cancel All"), "mnuPopDownloadsCancelAll", [this] { CancelDownloads(false); });
    popDownloads->addSeparator();
    mnuPopDownloadsClearCompleted = item(tr("Clear Completed and Cancelled"), "mnuPopDownloadsClearCompleted",
                                         [this] { ClearCompletedAndCancelled(); });
    popDownloads->addSeparator();
    mnuPopDownloadsCopyMagnet =
        item(tr("Copy Magnet Link"), "mnuPopDownloadsCopyMagnet", [this] { CopyMagnetLinks(); });
    // The items are enabled for the current selection just before the menu opens. The point
    // arrives in viewport coordinates, so it is mapped from the viewport.
    connect(lvwDownloads, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        popDownloadsPopup();
        popDownloads->popup(lvwDownloads->viewport()->mapToGlobal(at));
    });
}

void TfraDownloads::Initialize() {}

void TfraDownloads::Finalize()
{
    // Only once PausedLastTime has read the file does Finalize write it back; otherwise the file
    // is left as it was.
    if (!m_listed)
        return;
    QByteArray text;
    // Each paused row's id goes on a line of its own, ended by CR LF; rows in any other state are
    // not saved.
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->at(row).status == DownloadStatus::Paused)
            text += QByteArray::number(m_model->at(row).downloadId) + "\r\n";
    TFileUtils::SaveFileText(pausedPath(), text);
}

QString TfraDownloads::pausedPath() const
{
    return m_host.AppPath() + QStringLiteral("/Data/paused.dat");
}

QSet<int32_t> TfraDownloads::PausedLastTime()
{
    m_listed = true;
    QSet<int32_t> ids;
    // Lines are split at LF and trimmed, which drops the CR that Finalize writes; blank or
    // non-numeric lines are passed over.
    for (const QByteArray& line : TFileUtils::LoadFileText(pausedPath()).split('\n')) {
        bool ok = false;
        const int32_t id = line.trimmed().toInt(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

void TfraDownloads::KeepPaused(int32_t downloadId)
{
    setIdle(downloadId, DownloadStatus::Paused);
}

void TfraDownloads::ToolCommand(int number)
{
    // A number that names no command does nothing.
    switch (DownloadsCommand(number)) {
    case DownloadsCommand::Preview:
        PreviewSelected();
        break;
    case DownloadsCommand::FindMoreHosts:
        FindMoreHosts();
        break;
    case DownloadsCommand::ClearFinished:
        ClearCompletedAndCancelled();
        break;
    }
}

bool TfraDownloads::eventFilter(QObject* watched, QEvent* event)
{
    // The flag follows the list's focus, and the viewport is repainted so that cells drawn with it
    // change at once.
    if (watched == lvwDownloads && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        ListHasFocus = event->type() == QEvent::FocusIn;
        lvwDownloads->viewport()->update();
    }
    return ViewFrame::eventFilter(watched, event);
}

void TfraDownloads::setStatusText()
{
    m_host.SetStatusText(2, QStringLiteral(" Downloads: %1").arg(m_model->rowCount()));
}

void TfraDownloads::setRow(int row, const std::function<void(DownloadRow&)>& change)
{
    // The row is copied, changed and put back through replace, which emits dataChanged for all its
    // columns. No row moves, so the caller's row numbers stay valid.
    DownloadRow value = m_model->at(row);
    change(value);
    m_model->replace(row, value);
}

void TfraDownloads::AddDownload(int32_t downloadId, const QString& fileName, int32_t fileSize,
                                int32_t received)
{
    // A new row starts as Pending, the row's default, with no ETA, speed or hosts; its progress is
    // 0 while the size is 0.
    DownloadRow row;
    row.fileName = fileName;
    row.size = fileSize;
    row.received = received;
    row.progress = DownloadsModel::ProgressOf(received, fileSize);
    row.downloadId = downloadId;
    m_model->append(std::move(row));
    setStatusText();
}

void TfraDownloads::SetSize(int32_t downloadId, int32_t fileSize)
{
    const int row = m_model->find(downloadId);
    if (row >= 0)
        setRow(row, [&](DownloadRow& r) {
            r.size = fileSize;
            // Progress is worked out again, since it depends on the size.
            r.progress = DownloadsModel::ProgressOf(r.received, fileSize);
        });
}

void TfraDownloads::UpdateDownload(int32_t downloadId, int32_t received, int32_t secondsLeft, int32_t rate,
                                   int32_t hostsKnown, int32_t hostsActive)
{
    const int row = m_model->find(downloadId);
    if (row < 0)
        return;
    setRow(row, [&](DownloadRow& r) {
        r.received = received;
        // Every update marks the row Receiving and clears any queue details, whatever its state
        // was before.
        r.status = DownloadStatus::Receiving;
        r.details.clear();
        r.secondsLeft = secondsLeft;
        r.rate = rate;
        r.hostsKnown = hostsKnown;
        r.hostsActive = hostsActive;
        r.progress = DownloadsModel::ProgressOf(received, r.size);
    });
}

void TfraDownloads::DownloadComplete(int32_t downloadId)
{
    const int row = m_model->find(downloadId);
    if (row >= 0)
        setRow(row, [](DownloadRow& r) {
            // received is set to size so that the Received column shows the whole file.
            r.received = r.size;
            r.status = DownloadStatus::Complete;
            r.details.clear();
            r.progress = 100;
        });
    // With the option set, the completed row is removed at once, so find no longer sees it and
    // LandedName gives empty text. The clearing runs even when the id was not listed.
    if (m_options.ClearCompleted)
        ClearCompletedAndCancelled();
}

void TfraDownloads::SetLandedName(int32_t downloadId, const QString& fileName)
{
    const int row = m_model->find(downloadId);
    // An empty name leaves the row's name as it was.
    if (row >= 0 && !fileName.isEmpty())
        setRow(row, [&](DownloadRow& r) { r.fileName = fileName; });
}

bool TfraDownloads::IsListed(int32_t downloadId) const
{
    return m_model->find(downloadId) >= 0;
}

bool TfraDownloads::SizeUnknown(int32_t downloadId) const
{
    const int row = m_model->find(downloadId);
    // Size 0 is the unknown size; an id that is not listed gives false.
    return row >= 0 && m_model->at(row).size == 0;
}

bool TfraDownloads::Downloading(const QString& fileName, int32_t size) const
{
    return std::any_of(m_model->rows().begin(), m_model->rows().end(), [&](const DownloadRow& row) {
        // Matches the same size and the same name, ignoring letter case, among downloads not yet
        // done: paused and failed ones still count.
        return row.size == size && row.status != DownloadStatus::Complete &&
               row.status != DownloadStatus::Cancelled && row.fileName.compare(fileName, Qt::CaseInsensitive) == 0;
    });
}

QString TfraDownloads::LandedName(int32_t downloadId) const
{
    const int row = m_model->find(downloadId);
    // Only a completed download has a landed name; for any other state the text is empty.
    return row >= 0 && m_model->at(row).status == DownloadStatus::Complete ? m_model->at(row).fileName
                                                                           : QString();
}

void TfraDownloads::setIdle(int32_t downloadId, DownloadStatus status)
{
    const int row = m_model->find(downloadId);
    if (row >= 0)
        setRow(row, [&](DownloadRow& r) {
            r.status = status;
            r.details.clear();
        });
}

void TfraDownloads::DownloadQueued(int32_t downloadId, int32_t position, const QString& host,
                                   const QDateTime& nextTry)
{
    // setIdle clears older details first, so a queue report without a host leaves the tool tip to
    // StatusTip.
    setIdle(downloadId, DownloadStatus::Queued);
    const int row = m_model->find(downloadId);
    if (row < 0 || host.isEmpty())
        return;
    // A place of 0 or less is not shown. Only the time of nextTry is written, as in ", asked again
    // at 14:05:00".
    QString details = position > 0 ? QStringLiteral("Place %1 in the queue of %2").arg(position).arg(host)
                                   : QStringLiteral("In the queue of %1").arg(host);
    if (nextTry.isValid())
        details +=
            QStringLiteral(", asked again at %1").arg(nextTry.time().toString(QStringLiteral("HH:mm:ss")));
    setRow(row, [&](DownloadRow& r) { r.details = details; });
}

void TfraDownloads::DownloadFailed(int32_t downloadId, Failure failure)
{
    // Every failure other than DiskFull is shown as NotWritable.
    setIdle(downloadId,
            failure == Failure::DiskFull ? DownloadStatus::DiskFull : DownloadStatus::NotWritable);
}

void TfraDownloads::ClearCompletedAndCancelled()
{
    // The rows to keep are copied so that the model is replaced in a single reset. When no row is
    // finished, no reset is made and the selection stays.
    std::vector<DownloadRow> kept;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (!finished(m_model->at(row).status))
            kept.push_back(m_model->at(row));
    // One reset: the list is redrawn once, however many rows go.
    if (int(kept.size()) != m_model->rowCount())
        m_model->setRows(std::move(kept));
    setStatusText();
}

QList<int> TfraDownloads::rowsFor(bool selectedOnly) const
{
    // Row numbers in ascending order: every row, or only the rows that the view's selection model
    // marks as selected.
    QList<int> rows;
    const QItemSelectionModel* selection = lvwDownloads->selectionModel();
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (!selectedOnly || selection->isRowSelected(row, {}))
            rows << row;
    return rows;
}

void TfraDownloads::PreviewSelected()
{
    const QList<int> rows = rowsFor(true);
    // Exactly one row must be selected; none or several rows give the same message.
    if (rows.size() != 1) {
        Dialogs::instance().information(this, QStringLiteral("Information"),
                                        QStringLiteral("Please select a download to preview."));
        return;
    }
    const DownloadRow& row = m_model->at(rows.front());
    // Files that are not audio are passed over without a message.
    if (MediaTypeOf(row.fileName) != QStringLiteral("Audio"))
        return;
    m_host.PreviewDownload(row.downloadId);
}

void TfraDownloads::PauseDownloads(bool selectedOnly)
{
    for (int row : rowsFor(selectedOnly)) {
        // Only Pending, Receiving and Queued rows can be paused; the row shows Paused before the
        // host is told.
        if (!DownloadsModel::isLive(m_model->at(row).status))
            continue;
        setRow(row, [](DownloadRow& r) { r.status = DownloadStatus::Paused; });
        m_host.DownloadPause(m_model->at(row).downloadId);
    }
}

void TfraDownloads::ResumeDownloads(bool selectedOnly)
{
    for (int row : rowsFor(selectedOnly)) {
        const DownloadStatus status = m_model->at(row).status;
        // Paused rows and rows that failed to write are set back to Pending and resumed; others
        // are left alone.
        if (status != DownloadStatus::Paused && !DownloadsModel::isFailed(status))
            continue;
        setRow(row, [](DownloadRow& r) { r.status = DownloadStatus::Pending; });
        m_host.DownloadResume(m_model->at(row).downloadId);
    }
}

bool TfraDownloads::ConfirmCancel(bool selectedOnly)
{
    // With nothing selected, rowsFor gives no rows, so the question about the selected downloads
    // is asked.
    QString text = QStringLiteral("Do you really want to cancel all downloads ?");
    if (selectedOnly) {
        const QList<int> rows = rowsFor(true);
        text = rows.size() == 1 ? QStringLiteral("Do you really want to cancel\r\n%1 ?")
                                      .arg(m_model->at(rows.front()).fileName)
                                : QStringLiteral("Do you really want to cancel the selected downloads ?");
    }
    // ListHasFocus is cleared while the dialog is up and set again afterwards; the repaint draws
    // the list as focused once more.
    ListHasFocus = false;
    const bool yes = Dialogs::instance().confirm(this, QStringLiteral("Confirm Action"), text);
    ListHasFocus = true;
    lvwDownloads->viewport()->update();
    return yes;
}

void TfraDownloads::CancelDownloads(bool selectedOnly)
{
    if (!ConfirmCancel(selectedOnly))
        return;
    // Rows already Complete or Cancelled are skipped. Every other download is paused, then removed
    // from the host.
    for (int row : rowsFor(selectedOnly)) {
        if (finished(m_model->at(row).status))
            continue;
        setRow(row, [](DownloadRow& r) { r.status = DownloadStatus::Cancelled; });
        const int32_t id = m_model->at(row).downloadId;
        m_host.DownloadPause(id);
        m_host.DownloadRemove(id);
    }
    // Cancelled rows are cleared only after the loop, since removing them inside it would shift
    // the row numbers that rowsFor gave.
    if (m_options.ClearCompleted)
        ClearCompletedAndCancelled();
}

void TfraDownloads::FindMoreHosts()
{
    // Only selected rows that are live get a search for more hosts.
    for (int row : rowsFor(true)) {
        if (DownloadsModel::isLive(m_model->at(row).status))
            m_host.DownloadFindMoreHosts(m_model->at(row).downloadId);
    }
}

void TfraDownloads::CopyMagnetLinks()
{
    QStringList links;
    for (int row : rowsFor(true)) {
        const DownloadRow& download = m_model->at(row);
        // A download for which the host gives no urn (an empty text) is left out.
        const QString urn = m_host.DownloadSha1Urn(download.downloadId);
        if (!urn.isEmpty())
            links << MagnetLink{urn, download.fileName, download.size > 0 ? download.size : -1}.text();
    }
    // Links are joined one to a line; when none could be made, the clipboard is left as it was.
    if (!links.isEmpty())
        QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
}

void TfraDownloads::popDownloadsPopup()
{
    const QList<int> rows = rowsFor(true);
    const qsizetype selected = rows.size();
    const bool any = m_model->rowCount() > 0;
    // Preview needs exactly one selected row, the per-selection commands need at least one, and
    // the All commands need any row in the list.
    mnuPopDownloadsPreview->setEnabled(selected == 1);
    for (QAction* action :
         {mnuPopDownloadsPause, mnuPopDownloadsResume, mnuPopDownloadsCancel, mnuPopDownloadsFindMoreSources})
        action->setEnabled(selected >= 1);
    for (QAction* action : {mnuPopDownloadsPauseAll, mnuPopDownloadsResumeAll, mnuPopDownloadsCancelAll,
                            mnuPopDownloadsClearCompleted})
        action->setEnabled(any);
    // Copy Magnet Link is enabled when at least one selected download has a urn, which means
    // asking the host for each selected row.
    mnuPopDownloadsCopyMagnet->setEnabled(std::any_of(rows.begin(), rows.end(), [this](int row) {
        return !m_host.DownloadSha1Urn(m_model->at(row).downloadId).isEmpty();
    }));
}
