// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/resultslist.h"

#include "common/magnetlink.h"
#include "platform/menucommand.h"
#include "platform/reportlist.h"
#include "platform/systemicons.h"
#include "search/albumresultstree.h"
#include "search/resultsmodel.h"
#include "search/stardelegate.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

// searchOpen is asked each time the menu opens, to decide whether Download is enabled.
ResultsList::ResultsList(std::function<bool()> searchOpen, QWidget* parent)
    : QWidget(parent), m_searchOpen(std::move(searchOpen))
{
    // The model gets icons by index from the shared system icons.
    m_model = new ResultsModel([](int index) { return QVariant(SystemIcons::shared().icon(index)); }, this);
    lvwResults = new QTableView(this);
    lvwResults->setObjectName(QStringLiteral("lvwResults"));
    lvwResults->setAccessibleDescription(
        tr("The files found; Enter downloads the selected ones, the context menu offers more"));
    lvwResults->setModel(m_model);
    lvwResults->setItemDelegateForColumn(ResultsModel::AvailabilityColumn, new StarDelegate(lvwResults));
    // Widths of the list's columns, in column order.
    ConfigureReportList(lvwResults, {20, 150, 100, 65, 50, 75, 75, 70, 60});
    connect(lvwResults->horizontalHeader(), &QHeaderView::sectionClicked, m_model,
            &ResultsModel::columnClicked);
    // A double click emits the same request as the Download item, with no row passed: the receiver
    // works from the selection.
    connect(lvwResults, &QTableView::doubleClicked, this, &ResultsList::downloadRequested);
    // Enter downloads the selected results, as a double click does.
    lvwResults->installEventFilter(this);
    chkShowHidden = new QCheckBox(tr("Show hidden results"), this);
    chkShowHidden->setObjectName(QStringLiteral("chkShowHidden"));
    chkShowHidden->setToolTip(tr("Lists the results hidden as spam too, greyed"));
    // The box itself changes nothing in the list: its owner is told through showHiddenToggled.
    connect(chkShowHidden, &QCheckBox::toggled, this, &ResultsList::showHiddenToggled);
    createMenu();
    tvwAlbums = new AlbumResultsTree(this);
    connect(tvwAlbums, &AlbumResultsTree::downloadRequested, this, &ResultsList::downloadRequested);
    connect(tvwAlbums, &AlbumResultsTree::downloadAlbumRequested, this, &ResultsList::downloadAlbumRequested);
    connect(tvwAlbums, &AlbumResultsTree::findMissingRequested, this, &ResultsList::findMissingRequested);
    connect(tvwAlbums, &AlbumResultsTree::keepSearchingRequested, this, &ResultsList::keepSearchingAlbumRequested);
    // The flat list and the album tree are the two pages; setAlbumMode picks which one is shown.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(lvwResults);
    m_pages->addWidget(tvwAlbums);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblResultsTitle"));
    lblTitle->setContentsMargins(4, 2, 4, 2);
    // Hidden until setTitle gets a non-empty title.
    lblTitle->hide();
    layout->addWidget(lblTitle);
    layout->addWidget(m_pages, 1);
    // Sets the list's accessible name even while no title is shown.
    setTitle(QString());
    // Under the list, above the count of results in the status bar.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 2, 4, 2);
    footer->addWidget(chkShowHidden);
    footer->addStretch();
    layout->addLayout(footer);
}

void ResultsList::setTitle(const QString& title)
{
    lblTitle->setText(title);
    lblTitle->setVisible(!title.isEmpty());
    // With no title, the list is still announced as "Search Results".
    lvwResults->setAccessibleName(title.isEmpty() ? tr("Search Results") : title);
}

void ResultsList::setAlbumMode(bool albums)
{
    // The cast gives both arms of the conditional one type.
    m_pages->setCurrentWidget(albums ? static_cast<QWidget*>(tvwAlbums) : lvwResults);
}

bool ResultsList::albumMode() const
{
    return m_pages->currentWidget() == tvwAlbums;
}

void ResultsList::createMenu()
{
    popResults = new QMenu(this);
    popResults->setObjectName(QStringLiteral("popResults"));
    // Each item connects its action to one of this widget's signals; the owner does the work.
    const auto item = [this](const QString& caption, const char* name, auto action) {
        return AddMenuCommand(popResults, caption, name, this, action);
    };
    mnuPopResultsDownload = item(tr("Download"), "mnuPopResultsDownload", &ResultsList::downloadRequested);
    mnuPopResultsCopyMagnet =
        item(tr("Copy Magnet Link"), "mnuPopResultsCopyMagnet", &ResultsList::copyMagnetRequested);
    mnuPopResultsBrowse = item(tr("Browse Host"), "mnuPopResultsBrowse", &ResultsList::browseRequested);
    popResults->addSeparator();
    mnuPopResultsSpam = item(tr("Mark as Spam"), "mnuPopResultsSpam", &ResultsList::spamRequested);
    mnuPopResultsSpamHost =
        item(tr("Mark File and Host as Spam"), "mnuPopResultsSpamHost", &ResultsList::spamHostRequested);
    mnuPopResultsNotSpam = item(tr("Not Spam"), "mnuPopResultsNotSpam", &ResultsList::notSpamRequested);
    connect(lvwResults, &QWidget::customContextMenuRequested, this, &ResultsList::popUp);
}

void ResultsList::popUp(const QPoint& at)
{
    const std::vector<int> rows = selectedRows();
    // Download needs both an open search and a selection.
    mnuPopResultsDownload->setEnabled(m_searchOpen() && lvwResults->selectionModel()->hasSelection());
    bool anyUrn = false;
    bool anyHidden = false;
    bool anyListed = false;
    // A mixed selection enables both Mark as Spam and Not Spam.
    for (int row : rows) {
        anyUrn = anyUrn || !m_model->at(row).sha1Urn.isEmpty();
        const bool hidden = !m_model->at(row).hiddenAs.isEmpty();
        anyHidden = anyHidden || hidden;
        anyListed = anyListed || !hidden;
    }
    mnuPopResultsCopyMagnet->setEnabled(anyUrn);
    // A firewalled host cannot be asked directly.
    mnuPopResultsBrowse->setEnabled(!browsableHost().isEmpty());
    mnuPopResultsSpam->setEnabled(anyListed);
    mnuPopResultsSpamHost->setEnabled(anyListed);
    mnuPopResultsNotSpam->setEnabled(anyHidden);
    // The position comes in the viewport's coordinates, so it is mapped from the viewport, not
    // from the table.
    popResults->popup(lvwResults->viewport()->mapToGlobal(at));
}

bool ResultsList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvwResults && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter download; the press is consumed so the
        // table does not also handle it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit downloadRequested();
            return true;
        }
    }
    // Every other event goes on to the base class.
    return QWidget::eventFilter(watched, event);
}

// Rows come in ascending model order, unlike the selection model's selectedRows, which follow the
// order of selection.
std::vector<int> ResultsList::selectedRows() const
{
    std::vector<int> rows;
    const QItemSelectionModel* selection = lvwResults->selectionModel();
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (selection->isRowSelected(row, {}))
            rows.push_back(row);
    return rows;
}

void ResultsList::clearSelection()
{
    lvwResults->clearSelection();
}

QString ResultsList::browsableHost() const
{
    // The first ip:port source of the selected rows, in row order; empty when there is none.
    static const QRegularExpression address(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}:\\d{1,5}$"));
    for (int row : selectedRows())
        for (const QString& host : m_model->at(row).sources)
            if (address.match(host).hasMatch())
                return host;
    return {};
}

void ResultsList::copyMagnetLinks() const
{
    QStringList links;
    // In the order the user selected them.
    for (const QModelIndex& index : lvwResults->selectionModel()->selectedRows()) {
        const ResultRow& result = m_model->at(index.row());
        if (!result.sha1Urn.isEmpty())
            links << MagnetLink{result.sha1Urn, result.fileName, result.size}.text();
    }
    if (!links.isEmpty())
        QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
}

void ResultsList::setShowHidden(bool show)
{
    // Setting only on a change avoids a redundant toggled signal.
    if (chkShowHidden->isChecked() != show)
        chkShowHidden->setChecked(show); // comes back by its signal
}
