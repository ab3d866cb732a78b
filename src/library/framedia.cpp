// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/framedia.h"

#include "library/audioplayer.h"
#include "library/detailspanel.h"
#include "library/mediacommands.h"
#include "library/mediafiltermodel.h"
#include "library/medialistpanel.h"
#include "library/mediapopupmenu.h"
#include "library/musicfolderwatch.h"
#include "library/musiclistloader.h"
#include "library/musicplayback.h"
#include "library/musicsession.h"
#include "library/musicstatus.h"
#include "library/playerbar.h"
#include "library/playqueuepanel.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/shortcutkey.h"
#include "platform/systemicons.h"
#include "platform/viewhost.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

TfraMedia::TfraMedia(ViewHost& host, std::unique_ptr<AudioPlayer> player, QWidget* parent)
    : ViewFrame(parent), m_host(host), m_player(std::move(player)), m_artFiles(host)
{
    m_model = new MediaListModel([](int index) { return QVariant(SystemIcons::shared().icon(index)); }, this);
    m_filter = new MediaFilterModel(*m_model, this);
    m_status = new MusicStatus(
        host, [this] { return m_model->rowCount(); }, this);
    m_watch = new MusicFolderWatch(this);
    m_playback = new MusicPlayback(host, *m_player, *m_status, this);
    m_loader = std::make_unique<MusicListLoader>(m_db, *m_model, *m_filter, *m_status);
    buildLayout();
    m_commands = new MediaCommands(*this, *m_model, m_db, *m_status);
    m_session = new MusicSession(*this, *m_player, this);

    connect(lvwMedia->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfraMedia::lvwMediaColumnClick);
    connect(lvwMedia, &QTableView::doubleClicked, this,
            [this] { ToolCommand(commandNumber(MediaCommand::PlayOrStop)); });
    connect(lvwMedia->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfraMedia::UpdateDetails);
    connect(lvwMedia, &QWidget::customContextMenuRequested, this, &TfraMedia::popMediaPopup);
    connect(popMedia, &MediaPopupMenu::Command, this,
            [this](MediaCommand command) { ToolCommand(commandNumber(command)); });
    connect(popMedia, &MediaPopupMenu::CopyMagnetLinks, this, &TfraMedia::CopyMagnetLinks);
    connect(m_player.get(), &AudioPlayer::ended, this, &TfraMedia::wmpPlayerEnded);
    connect(m_player.get(), &AudioPlayer::failed, this, &TfraMedia::wmpPlayerFailed);
    connect(m_player.get(), &AudioPlayer::advanced, this, &TfraMedia::wmpPlayerAdvanced);
    connect(m_playback, &MusicPlayback::PlayingFileChanged, m_model, &MediaListModel::setPlayingFile);
    connect(m_playback, &MusicPlayback::PreferencesChanged, this, [this] {
        pnlQueue->setVisible(m_playback->Preferences().queueShown);
        emit PlayerSettingsChanged();
    });
    connect(m_playback, &MusicPlayback::CurrentFileChanged, this, &TfraMedia::CurrentFileChanged);
    wmpPlayer->SetStarter([this] { m_session->play(); });
    connect(m_watch, &MusicFolderWatch::Changed, this, &TfraMedia::tmrWatchTimer);
    installKeys();
}

TfraMedia::~TfraMedia() = default;

void TfraMedia::buildLayout()
{
    pnlMedia = new MediaListPanel(*m_filter, this);
    lvwMedia = pnlMedia->list();
    pnlMediaDetails = new DetailsPanel(m_artFiles, this);

    splMedia = new QSplitter(Qt::Vertical, this);
    splMedia->setObjectName(QStringLiteral("splMedia"));
    splMedia->setChildrenCollapsible(false);
    splMedia->setHandleWidth(3);
    splMedia->addWidget(pnlMedia);
    splMedia->addWidget(pnlMediaDetails);
    pnlMedia->setMinimumHeight(100);
    pnlMediaDetails->setMinimumHeight(60);
    splMedia->setStretchFactor(0, 1);
    splMedia->setStretchFactor(1, 0);
    splMedia->setSizes({400, 203});

    // The running play list stands beside the library list and its details when shown.
    pnlQueue = new PlayQueuePanel(*m_playback, this);
    pnlQueue->setObjectName(QStringLiteral("pnlQueue"));
    pnlQueue->setVisible(false);
    splQueue = new QSplitter(Qt::Horizontal, this);
    splQueue->setObjectName(QStringLiteral("splQueue"));
    splQueue->setChildrenCollapsible(false);
    splQueue->addWidget(splMedia);
    splQueue->addWidget(pnlQueue);
    splQueue->setStretchFactor(0, 1);
    splQueue->setStretchFactor(1, 0);

    wmpPlayer = new TPlayerBar(*m_player, *m_playback, this);
    wmpPlayer->setObjectName(QStringLiteral("wmpPlayer"));
    wmpPlayer->setFixedHeight(45);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splQueue, 1);
    layout->addWidget(wmpPlayer);

    popMedia = new MediaPopupMenu(this);
}

void TfraMedia::installKeys()
{
    // Text boxes inside the view keep their keys: a shortcut never takes a typed blank. Space
    // pauses what plays, goes on with what is paused, and with nothing playing plays the
    // selected songs; Enter plays the selected songs at once.
    AddShortcutKey(this, {QKeySequence(Qt::Key_Space)}, Qt::WidgetWithChildrenShortcut, this,
                   [this] { TogglePlayPause(); });
    AddShortcutKey(lvwMedia, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, Qt::WidgetShortcut,
                   this, [this] { PlaySelection(); });
    AddShortcutKey(lvwMedia, {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut, this,
                   [this] { ToolCommand(commandNumber(MediaCommand::Delete)); });
}

void TfraMedia::Initialize()
{
    m_playback->Reset();
    try {
        m_db.OpenDatabase(m_host.AppPath() + QStringLiteral("/Data/MyMedia.edb"));
        m_loader->SetLibrary(m_db.fileName());
    } catch (const MediaDBError& error) {
        // Without its database the view still shows and plays; library changes fail.
        qWarning("Tavrin: the music library cannot be opened: %s", error.what());
    }
}

void TfraMedia::Finalize()
{
    m_player->stop();
}

void TfraMedia::ToolCommand(int number)
{
    const MusicFolderWatch::Hold busy = m_watch->HoldOff();
    switch (MediaCommand(number)) {
    case MediaCommand::PlayOrStop:
        PlayOrStop();
        break;
    case MediaCommand::Rename:
        m_commands->Rename(selectedRows());
        break;
    case MediaCommand::EditDetails:
        if (m_commands->EditDetails(selectedRows()))
            UpdateDetails();
        break;
    case MediaCommand::Delete:
        m_commands->Delete(selectedRows());
        break;
    case MediaCommand::Locate:
        ShellOpen(m_musicFolder);
        break;
    case MediaCommand::Refresh:
        ScanFolder(m_musicFolder);
        break;
    }
}

void TfraMedia::PlayOrStop()
{
    if (m_playback->IsPlaying()) {
        m_playback->Stop();
        return;
    }
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        Dialogs::instance().information(this, tr("Information"),
                                        tr("Please select one or more files to play."));
        return;
    }
    QStringList paths;
    for (int row : rows)
        paths << m_model->at(row).path();
    if (rows.size() > 1)
        lvwMedia->clearSelection();
    m_playback->PlayList(paths);
}

void TfraMedia::PlaySelection()
{
    if (selectedRows().isEmpty())
        return;
    if (IsPlaying())
        ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    ToolCommand(commandNumber(MediaCommand::PlayOrStop));
}

void TfraMedia::TogglePlayPause()
{
    wmpPlayer->TogglePlayPause();
}

void TfraMedia::Stop()
{
    m_playback->Stop();
}

bool TfraMedia::IsPlaying() const
{
    return m_playback->IsPlaying();
}

void TfraMedia::PlayFile(const QString& path)
{
    m_playback->PlayFile(path);
}

void TfraMedia::SkipToNext()
{
    m_playback->SkipToNext();
}

void TfraMedia::SkipToPrevious()
{
    m_playback->SkipToPrevious();
}

const QString& TfraMedia::CurrentFile() const
{
    return m_playback->CurrentFile();
}

const PlayerPreferences& TfraMedia::PlayerSettings() const
{
    return m_playback->Preferences();
}

void TfraMedia::SetPlayerSettings(const PlayerPreferences& preferences)
{
    m_playback->SetPreferences(preferences);
}

void TfraMedia::wmpPlayerAdvanced()
{
    m_playback->FileAdvanced();
}

void TfraMedia::tmrPlayTimer()
{
    m_playback->StartOpenedFile();
}

void TfraMedia::wmpPlayerEnded()
{
    m_playback->FileEnded();
}

void TfraMedia::wmpPlayerFailed()
{
    m_playback->FileFailed();
}

void TfraMedia::SetMusicFolder(const QString& folder, bool includeSubfolders)
{
    const ScanDepth depth = includeSubfolders ? ScanDepth::Subfolders : ScanDepth::TopFolder;
    if (folder == m_musicFolder && depth == m_depth)
        return;
    m_depth = depth;
    ScanFolder(folder);
}

void TfraMedia::ScanFolder(const QString& folder)
{
    // Changes made while the folder is read for the first time are seen at least at its top.
    if (folder != m_musicFolder)
        m_watch->Watch(folder, ScanDepth::TopFolder);
    m_musicFolder = folder;
    m_model->setBaseFolder(folder);
    ScanMusicFolder();
}

void TfraMedia::ScanMusicFolder()
{
    const MusicFolderWatch::Hold busy = m_watch->HoldOff();
    m_watch->Watch(m_musicFolder, m_depth, m_loader->Scan(m_musicFolder, m_depth));
    // The reload dropped the selection without a change signal.
    UpdateDetails();
}

void TfraMedia::LoadList()
{
    m_loader->Load(m_musicFolder, m_depth);
    // The reload dropped the selection without a change signal.
    UpdateDetails();
}

void TfraMedia::tmrWatchTimer()
{
    if (m_watch->Settled())
        RescanKeepingSelection();
}

void TfraMedia::RescanKeepingSelection()
{
    QStringList selected;
    for (int row : selectedRows())
        selected << m_model->rows().path(size_t(row));
    const int scrolled = lvwMedia->verticalScrollBar()->value();
    ScanMusicFolder();
    m_model->sortBy(m_model->sortState());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const int shown = m_filter->shownRow(row);
        if (shown >= 0 && selected.contains(m_model->rows().path(size_t(row))))
            lvwMedia->selectionModel()->select(m_filter->index(shown, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    lvwMedia->verticalScrollBar()->setValue(scrolled);
}

void TfraMedia::AddDownloadedFile(const QString& fileName, int32_t fileSize, const QString& folder)
{
    m_loader->AddDownloadedFile(m_musicFolder, folder, fileName, fileSize);
}

void TfraMedia::ShowHashes(const std::vector<HashedFile>& files)
{
    m_loader->ShowHashes(files);
}

LibraryHasher& TfraMedia::hasher()
{
    return m_loader->hasher();
}

void TfraMedia::lvwMediaColumnClick(int column)
{
    m_model->columnClicked(column);
}

QList<int> TfraMedia::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : lvwMedia->selectionModel()->selectedRows())
        rows << m_filter->listRow(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QTableView* TfraMedia::listView() const
{
    return lvwMedia;
}

MediaSession& TfraMedia::Session()
{
    return *m_session;
}

QString TfraMedia::OwnCoverFile(const QString& artist, const QString& album) const
{
    return m_artFiles.OwnCoverFile(artist, album);
}

QString TfraMedia::CoverFile(const QString& artist, const QString& album) const
{
    return m_artFiles.CoverFile(artist, album);
}

void TfraMedia::UpdateDetails()
{
    const QList<int> rows = selectedRows();
    if (rows.size() == 1)
        pnlMediaDetails->ShowSong(m_model->at(rows.front()));
    else
        pnlMediaDetails->ShowNoSong();
}

void TfraMedia::popMediaPopup(const QPoint& at)
{
    const QList<int> rows = selectedRows();
    popMedia->Enable(rows.size(), m_commands->CanCopyMagnetLinks(rows));
    popMedia->popup(lvwMedia->viewport()->mapToGlobal(at));
}

void TfraMedia::CopyMagnetLinks()
{
    m_commands->CopyMagnetLinks(selectedRows());
}
