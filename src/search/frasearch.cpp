// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/frasearch.h"

#include "common/fileutils.h"
#include "common/stringutils.h"
#include "platform/dialogs.h"
#include "platform/reportlist.h"
#include "platform/searchhost.h"
#include "platform/systemicons.h"
#include "platform/themecolours.h"
#include "search/stardelegate.h"
#include "settings/options.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kKeywordsPrompt = QStringLiteral("Enter keywords");
const QString kArtistPrompt = QStringLiteral("Enter artist name");
const QString kTitlePrompt = QStringLiteral("Enter song title");
constexpr int kHistoryLimit = 20;

// An entry box whose history drops down, and is offered as a list below the box while typing:
// never completed into the box, so that Enter searches what was typed.
QComboBox* historyBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(kHistoryLimit);
    auto* completer = new QCompleter(box->model(), box);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(kHistoryLimit);
    box->setCompleter(completer);
    return box;
}

void paint(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

} // namespace

TfraSearch::TfraSearch(SearchHost& host, TOptions& options, QWidget* parent)
    : ViewFrame(parent), m_host(host), m_options(options)
{
    auto* strip = new QWidget(this);
    m_strip = strip;
    strip->setFixedWidth(177);
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(4, 4, 4, 4);
    m_panel = createEntryPanel();
    stripLayout->addWidget(m_panel);
    stripLayout->addStretch();
    paintPanels();

    createResultsList();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    auto* results = new QVBoxLayout;
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(0);
    results->addWidget(lvwResults, 1);
    // Under the list, above the count of results in the status bar.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 2, 4, 2);
    footer->addWidget(chkShowHidden);
    footer->addStretch();
    results->addLayout(footer);
    layout->addLayout(results, 1);
    SetSearchMode(0);
}

QWidget* TfraSearch::createEntryPanel()
{
    auto* panel = new QWidget(this);
    panel->setFixedWidth(169);
    panel->setMinimumHeight(303);

    radSearchKeywords = new QRadioButton(QStringLiteral("Keyword search"), panel);
    cmbKeywords = historyBox(panel);
    radSearchArtist = new QRadioButton(QStringLiteral("Artist search"), panel);
    cmbArtists = historyBox(panel);
    chkMatchArtist = new QCheckBox(QStringLiteral("Exact match"), panel);
    radSearchSong = new QRadioButton(QStringLiteral("Song search"), panel);
    cmbSongArtists = historyBox(panel);
    txtSongTitle = new QLineEdit(panel);
    chkMatchSong = new QCheckBox(QStringLiteral("Exact match"), panel);
    cmdSearch = new QPushButton(QStringLiteral("Search"), panel);
    cmdSearchMore = new QPushButton(QStringLiteral("Search More"), panel);
    cmdSearch->setEnabled(false);
    cmdSearchMore->setEnabled(false);
    radSearchKeywords->setChecked(true);

    auto* modes = new QButtonGroup(panel);
    modes->addButton(radSearchKeywords, 0);
    modes->addButton(radSearchArtist, 1);
    modes->addButton(radSearchSong, 2);
    connect(modes, &QButtonGroup::idClicked, this, &TfraSearch::SetSearchMode);
    connect(cmdSearch, &QPushButton::clicked, this, &TfraSearch::cmdSearchClick);
    connect(cmdSearchMore, &QPushButton::clicked, this, &TfraSearch::SearchMore);
    // An editable combo box takes the focus and the keys for its line edit, so both are watched,
    // and so is the list of its history while it is offered (it takes the keys then).
    for (QComboBox* box : {cmbKeywords, cmbArtists, cmbSongArtists}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        box->completer()->popup()->installEventFilter(this);
    }
    txtSongTitle->installEventFilter(this);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(radSearchKeywords);
    layout->addWidget(cmbKeywords);
    layout->addSpacing(8);
    layout->addWidget(radSearchArtist);
    layout->addWidget(cmbArtists);
    layout->addWidget(chkMatchArtist);
    layout->addSpacing(8);
    layout->addWidget(radSearchSong);
    layout->addWidget(cmbSongArtists);
    layout->addWidget(txtSongTitle);
    layout->addWidget(chkMatchSong);
    layout->addStretch();
    layout->addWidget(cmdSearch);
    layout->addWidget(cmdSearchMore);
    return panel;
}

void TfraSearch::createResultsList()
{
    m_results = new ResultsModel(
        [](int index) { return QVariant(SystemIcons::shared().icon(index)); }, this);
    lvwResults = new QTableView(this);
    lvwResults->setObjectName(QStringLiteral("lvwResults"));
    lvwResults->setModel(m_results);
    lvwResults->setItemDelegateForColumn(ResultsModel::AvailabilityColumn, new StarDelegate(lvwResults));
    ConfigureReportList(lvwResults, {20, 150, 100, 65, 50, 75, 75, 70, 60});
    connect(lvwResults->horizontalHeader(), &QHeaderView::sectionClicked, m_results,
            &ResultsModel::columnClicked);
    connect(lvwResults, &QTableView::doubleClicked, this, &TfraSearch::DownloadSelected);
    // Enter downloads the selected results, as a double click does.
    lvwResults->installEventFilter(this);
    chkShowHidden = new QCheckBox(QStringLiteral("Show hidden results"), this);
    chkShowHidden->setToolTip(QStringLiteral("Lists the results hidden as spam too, greyed"));
    connect(chkShowHidden, &QCheckBox::toggled, this, &TfraSearch::SetShowHidden);

    popResults = new QMenu(this);
    mnuPopResultsDownload = popResults->addAction(QStringLiteral("Download"));
    connect(mnuPopResultsDownload, &QAction::triggered, this, &TfraSearch::DownloadSelected);
    mnuPopResultsCopyMagnet = popResults->addAction(QStringLiteral("Copy Magnet Link"));
    connect(mnuPopResultsCopyMagnet, &QAction::triggered, this, &TfraSearch::CopyMagnetLinks);
    mnuPopResultsBrowse = popResults->addAction(QStringLiteral("Browse Host"));
    connect(mnuPopResultsBrowse, &QAction::triggered, this, &TfraSearch::BrowseHost);
    popResults->addSeparator();
    mnuPopResultsSpam = popResults->addAction(QStringLiteral("Mark as Spam"));
    connect(mnuPopResultsSpam, &QAction::triggered, this, &TfraSearch::MarkAsSpam);
    mnuPopResultsSpamHost = popResults->addAction(QStringLiteral("Mark File and Host as Spam"));
    connect(mnuPopResultsSpamHost, &QAction::triggered, this, &TfraSearch::MarkHostsAsSpam);
    mnuPopResultsNotSpam = popResults->addAction(QStringLiteral("Not Spam"));
    connect(mnuPopResultsNotSpam, &QAction::triggered, this, &TfraSearch::NotSpam);
    connect(lvwResults, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        mnuPopResultsDownload->setEnabled(CurrentSearchID >= 0 &&
                                          lvwResults->selectionModel()->hasSelection());
        bool anyUrn = false;
        for (const QModelIndex& row : lvwResults->selectionModel()->selectedRows())
            anyUrn = anyUrn || !m_results->at(row.row()).sha1Urn.isEmpty();
        mnuPopResultsCopyMagnet->setEnabled(anyUrn);
        // A firewalled host cannot be asked directly.
        mnuPopResultsBrowse->setEnabled(!browsableHost().isEmpty());
        bool anyHidden = false;
        bool anyListed = false;
        for (int row : selectedRows()) {
            const bool hidden = !m_results->at(row).hiddenAs.isEmpty();
            anyHidden = anyHidden || hidden;
            anyListed = anyListed || !hidden;
        }
        mnuPopResultsSpam->setEnabled(anyListed);
        mnuPopResultsSpamHost->setEnabled(anyListed);
        mnuPopResultsNotSpam->setEnabled(anyHidden);
        popResults->popup(lvwResults->viewport()->mapToGlobal(at));
    });
}

void TfraSearch::Initialize()
{
    CurrentSearchID = -1;
    m_spamList = SpamList(historyPath(QStringLiteral("spam.dat")));
    m_spamList.load();
    ReloadHistory();
}

void TfraSearch::paintPanels()
{
    paint(m_strip, ThemeColours::SearchStrip(palette()));
    paint(m_panel, ThemeColours::SearchPanel(palette()));
}

void TfraSearch::changeEvent(QEvent* event)
{
    ViewFrame::changeEvent(event);
    // The desktop's theme changed while the program runs.
    if ((event->type() == QEvent::PaletteChange ||
         event->type() == QEvent::ApplicationPaletteChange) &&
        m_strip)
        paintPanels();
}

void TfraSearch::Finalize()
{
    SaveHistory();
}

void TfraSearch::ToolCommand(int number)
{
    switch (SearchCommand(number)) {
    case SearchCommand::NewSearch: NewSearch(); break;
    case SearchCommand::DownloadSelected: DownloadSelected(); break;
    }
}

QString TfraSearch::historyPath(const QString& file) const
{
    return m_host.AppPath() + QStringLiteral("/Data/") + file;
}

void TfraSearch::ReloadHistory()
{
    LoadHistory(cmbKeywords, QStringLiteral("keywords.dat"), kKeywordsPrompt);
    LoadHistory(cmbArtists, QStringLiteral("artists.dat"), kArtistPrompt);
    LoadHistory(cmbSongArtists, QStringLiteral("artists.dat"), kArtistPrompt);
    txtSongTitle->setText(kTitlePrompt);
}

void TfraSearch::LoadHistory(QComboBox* box, const QString& file, const QString& prompt)
{
    box->clear();
    const QString path = historyPath(file);
    if (QFile::exists(path)) {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        QStringList lines = QString::fromUtf8(TFileUtils::LoadFileText(path)).split(lineBreak);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        box->addItems(lines);
    }
    box->setEditText(prompt);
}

void TfraSearch::SaveHistory()
{
    const auto write = [this](QComboBox* box, const QString& file) {
        QByteArray text;
        for (int i = 0; i < box->count(); ++i)
            text += box->itemText(i).toUtf8() + "\r\n";
        TFileUtils::SaveFileText(historyPath(file), text);
    };
    write(cmbKeywords, QStringLiteral("keywords.dat"));
    write(cmbArtists, QStringLiteral("artists.dat"));
}

void TfraSearch::AddToHistory(QComboBox* box, const QString& text)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return;
    const QString shown = box->currentText();
    box->insertItem(0, text);
    if (box->count() > kHistoryLimit)
        box->removeItem(box->count() - 1);
    box->setEditText(shown);
}

void TfraSearch::SetSearchMode(int mode)
{
    SearchMode = mode;
    for (QWidget* control : {static_cast<QWidget*>(cmbKeywords), static_cast<QWidget*>(cmbArtists),
                             static_cast<QWidget*>(chkMatchArtist),
                             static_cast<QWidget*>(cmbSongArtists),
                             static_cast<QWidget*>(txtSongTitle), static_cast<QWidget*>(chkMatchSong)})
        control->setEnabled(false);
    if (mode == 0) {
        cmbKeywords->setEnabled(true);
    } else if (mode == 1) {
        cmbArtists->setEnabled(true);
        chkMatchArtist->setEnabled(true);
    } else {
        cmbSongArtists->setEnabled(true);
        txtSongTitle->setEnabled(true);
        chkMatchSong->setEnabled(true);
    }
}

void TfraSearch::FocusEntry()
{
    QComboBox* boxes[] = {cmbKeywords, cmbArtists, cmbSongArtists};
    QComboBox* box = boxes[std::clamp(SearchMode, 0, 2)];
    box->setFocus(Qt::ShortcutFocusReason);
    box->lineEdit()->selectAll();
}

bool TfraSearch::eventFilter(QObject* watched, QEvent* event)
{
    const bool enter =
        event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                              static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    if (enter && watched == lvwResults) {
        DownloadSelected();
        return true;
    }
    // Enter while the history is offered searches what the box shows: what was typed, or the
    // entry the user moved to in the list.
    for (QComboBox* box : {cmbKeywords, cmbArtists, cmbSongArtists}) {
        QAbstractItemView* offered = enter ? box->completer()->popup() : nullptr;
        if (watched != offered || !offered)
            continue;
        const QModelIndex chosen = offered->currentIndex();
        if (chosen.isValid() && offered->selectionModel()->isSelected(chosen))
            box->setEditText(chosen.data(box->completer()->completionRole()).toString());
        offered->hide();
        if (cmdSearch->isEnabled())
            StartSearch();
        return true;
    }
    QLineEdit* entry = qobject_cast<QLineEdit*>(watched);
    if (auto* box = qobject_cast<QComboBox*>(watched))
        entry = box->lineEdit();
    if (entry && event->type() == QEvent::FocusIn) {
        const QString text = entry->text();
        if (text == kKeywordsPrompt || text == kArtistPrompt || text == kTitlePrompt)
            entry->clear();
    } else if (entry && enter) {
        if (cmdSearch->isEnabled())
            StartSearch();
        return true;
    }
    return ViewFrame::eventFilter(watched, event);
}

void TfraSearch::cmdSearchClick()
{
    if (cmdSearch->text() == QStringLiteral("Search"))
        StartSearch();
    else
        StopSearch();
}

void TfraSearch::StartSearch()
{
    ArtistFilter.clear();
    TitleFilter.clear();
    QString query;
    if (SearchMode == 0) {
        query = TStringUtils::TrimControls(cmbKeywords->currentText());
        if (query == kKeywordsPrompt)
            query.clear();
    } else {
        QComboBox* box = SearchMode == 1 ? cmbArtists : cmbSongArtists;
        query = TStringUtils::TrimControls(box->currentText());
        if (query == kArtistPrompt)
            query.clear();
        ArtistFilter = query;
        if (SearchMode == 2) {
            TitleFilter = TStringUtils::TrimControls(txtSongTitle->text());
            if (TitleFilter.isEmpty() || TitleFilter == kTitlePrompt)
                query.clear();
        }
    }
    if (query.isEmpty()) {
        Dialogs::instance().information(this, QStringLiteral("Information"),
                              QStringLiteral("Please enter your search keys."));
        return;
    }
    if (m_options.UseSearchHistory) {
        if (SearchMode == 0) {
            AddToHistory(cmbKeywords, query);
        } else {
            AddToHistory(cmbArtists, query);
            AddToHistory(cmbSongArtists, query);
        }
    }
    m_results->setSortState(0);
    RunSearch(query);
}

void TfraSearch::RunSearch(const QString& query)
{
    EndSearch();
    emptyResults();
    CurrentSearchID = m_host.SearchStart(query);
    m_spamRules.searchStarted(CurrentSearchID, query);
    cmdSearch->setText(QStringLiteral("Stop Search"));
    cmdSearchMore->setEnabled(true);
}

QString TfraSearch::browsableHost() const
{
    static const QRegularExpression address(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}:\\d{1,5}$"));
    for (int row : selectedRows())
        for (const QString& host : m_results->at(row).sources)
            if (address.match(host).hasMatch())
                return host;
    return {};
}

void TfraSearch::BrowseHost()
{
    const QString host = browsableHost();
    if (host.isEmpty())
        return;
    EndSearch();
    emptyResults();
    m_results->setSortState(0);
    CurrentSearchID = m_host.SearchBrowse(host);
    m_spamRules.searchStarted(CurrentSearchID, QString());
    cmdSearch->setText(QStringLiteral("Stop Search"));
    // A host's list comes whole: there is no more to ask for.
    cmdSearchMore->setEnabled(false);
}

void TfraSearch::StopSearch()
{
    if (CurrentSearchID >= 0)
        m_host.SearchStop(CurrentSearchID);
    cmdSearch->setText(QStringLiteral("Search"));
    cmdSearchMore->setEnabled(false);
}

void TfraSearch::EndSearch()
{
    if (CurrentSearchID < 0)
        return;
    m_host.SearchEnd(CurrentSearchID);
    CurrentSearchID = -1;
}

void TfraSearch::SearchMore()
{
    if (CurrentSearchID < 0)
        return;
    m_host.SearchStop(CurrentSearchID);
    m_host.SearchContinue(CurrentSearchID);
}

void TfraSearch::NewSearch()
{
    StopSearch();
    emptyResults();
    QWidget* focus = nullptr;
    if (SearchMode == 0) {
        cmbKeywords->setEditText(QString());
        focus = cmbKeywords;
    } else if (SearchMode == 1) {
        cmbArtists->setEditText(QString());
        focus = cmbArtists;
    } else {
        cmbSongArtists->setEditText(QString());
        txtSongTitle->clear();
        focus = cmbSongArtists;
    }
    focus->setFocus();
}

void TfraSearch::emptyResults()
{
    m_results->clear();
    m_hidden.clear();
    m_hiddenInLibrary.clear();
    m_host.SetStatusText(1, QStringLiteral(" Search Results: 0"));
}

void TfraSearch::NetworkConnected()
{
    cmdSearch->setEnabled(true);
    if (CurrentSearchID >= 0)
        cmdSearchMore->setEnabled(true);
}

void TfraSearch::NetworkDisconnected()
{
    cmdSearch->setEnabled(false);
    cmdSearchMore->setEnabled(false);
}

void TfraSearch::SearchPaused()
{
    SearchMore();
}
