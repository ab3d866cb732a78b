// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/framedia.h"

#include "common/fileutils.h"
#include "common/formatting.h"
#include "common/freeelsewhere.h"
#include "common/localnames.h"
#include "common/magnetlink.h"
#include "common/stringutils.h"
#include "library/audioplayer.h"
#include "library/embeddedtagreader.h"
#include "library/hashedrows.h"
#include "library/listedmedia.h"
#include "library/mediafiltermodel.h"
#include "library/medialibrary.h"
#include "library/musicsession.h"
#include "library/playerbar.h"
#include "platform/artwork.h"
#include "platform/jpegimage.h"
#include "platform/reportlist.h"
#include "platform/systemicons.h"
#include "platform/viewhost.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString noLyric()
{
    return QStringLiteral("\nNo Lyric Available");
}

// How often a long scan shows its count and lets the window repaint.
constexpr int kProgressMilliseconds = 50;
// How long a notice stays in the status panel, and how quiet the folder must be before a change
// made outside the program is taken up.
constexpr int kNoticeMilliseconds = 5000;
constexpr int kWatchMilliseconds = 1000;
// A file written a moment ago may still be growing (a copy in progress), and a scan reads its
// tags and length once only: the scan waits until the folder is still, but not for ever.
constexpr int kMostWatchWaits = 30;

bool writtenLately(const QString& folder)
{
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-kWatchMilliseconds);
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        if (entries.fileInfo().lastModified() > since)
            return true;
    }
    return false;
}

// A tag text as part of a cover or lyric file name: '/' becomes '_', so the name stays one file
// of its folder whatever the tag says. A text with a ".." path element is refused outright.
bool coverNamePart(const QString& text, QString& part)
{
    for (QStringView element : QStringView(text).split(QLatin1Char('/')))
        if (element == QLatin1String(".."))
            return false;
    part = text;
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    part.remove(QChar(0));
    return true;
}

} // namespace

TfraMedia::TfraMedia(ViewHost& host, std::unique_ptr<AudioPlayer> player, QWidget* parent)
    : ViewFrame(parent), m_host(host), m_player(std::move(player))
{
    m_model = new MediaListModel(
        [](int index) { return QVariant(SystemIcons::shared().icon(index)); }, this);

    m_filter = new MediaFilterModel(*m_model, this);

    auto* pnlMedia = new QWidget(this);
    txtFilter = new QLineEdit(pnlMedia);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    txtFilter->setPlaceholderText(QStringLiteral("Filter by title, artist or album"));
    txtFilter->setClearButtonEnabled(true);
    connect(txtFilter, &QLineEdit::textChanged, m_filter, &MediaFilterModel::setFilterText);
    lvwMedia = new QTableView(pnlMedia);
    lvwMedia->setObjectName(QStringLiteral("lvwMedia"));
    lvwMedia->setModel(m_filter);
    auto* mediaLayout = new QVBoxLayout(pnlMedia);
    mediaLayout->setContentsMargins(0, 0, 0, 0);
    mediaLayout->setSpacing(2);
    mediaLayout->addWidget(txtFilter);
    mediaLayout->addWidget(lvwMedia, 1);
    ConfigureReportList(lvwMedia, {20, 200, 100, 150, 75, 50, 75, 75, 75, 150});
    // The file's name is there for telling apart files with the same tags; the heading's menu
    // shows it.
    lvwMedia->setColumnHidden(MediaListModel::FileNameColumn, true);
    connect(lvwMedia->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfraMedia::lvwMediaColumnClick);
    connect(lvwMedia, &QTableView::doubleClicked, this, [this] { ToolCommand(commandNumber(MediaCommand::PlayOrStop)); });
    connect(lvwMedia->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfraMedia::UpdateDetails);

    pnlMediaDetails = new QWidget(this);
    imgCover = new QLabel(pnlMediaDetails);
    imgCover->setFixedSize(200, 200);
    imgCover->setScaledContents(true);
    ShowDefaultCover();
    memLyric = new QTextEdit(pnlMediaDetails);
    memLyric->setReadOnly(true);
    memLyric->setAlignment(Qt::AlignCenter);
    QFont bold = memLyric->font();
    bold.setBold(true);
    memLyric->setFont(bold);
    memLyric->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ShowNoLyric();
    auto* details = new QHBoxLayout(pnlMediaDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(3);
    details->addWidget(imgCover, 0, Qt::AlignTop);
    details->addWidget(memLyric, 1);

    splMedia = new QSplitter(Qt::Vertical, this);
    splMedia->setChildrenCollapsible(false);
    splMedia->setHandleWidth(3);
    splMedia->addWidget(pnlMedia);
    splMedia->addWidget(pnlMediaDetails);
    pnlMedia->setMinimumHeight(100);
    pnlMediaDetails->setMinimumHeight(60);
    splMedia->setStretchFactor(0, 1);
    splMedia->setStretchFactor(1, 0);
    splMedia->setSizes({400, 203});

    wmpPlayer = new TPlayerBar(*m_player, this);
    wmpPlayer->setFixedHeight(45);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splMedia, 1);
    layout->addWidget(wmpPlayer);

    popMedia = new QMenu(this);
    const char* const captions[] = {"Play", "Rename...", "Edit Details...", "Delete", "Locate...",
                                    "Refresh"};
    for (int command = 0; command < 6; ++command) {
        if (command == 1 || command == 3 || command == 4)
            popMedia->addSeparator();
        m_popItems[command] = popMedia->addAction(QString::fromLatin1(captions[command]));
        connect(m_popItems[command], &QAction::triggered, this,
                [this, command] { ToolCommand(command); });
    }
    popMedia->addSeparator();
    mnuPopMediaCopyMagnet = popMedia->addAction(QStringLiteral("Copy Magnet Link"));
    connect(mnuPopMediaCopyMagnet, &QAction::triggered, this, &TfraMedia::CopyMagnetLinks);
    connect(lvwMedia, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        popMediaPopup();
        popMedia->popup(lvwMedia->viewport()->mapToGlobal(at));
    });

    m_playStates[0] = Artwork::glyph(Artwork::Glyph::Play);
    m_playStates[1] = Artwork::glyph(Artwork::Glyph::Stop);
    tmrPlay.setInterval(1000);
    tmrPlay.setSingleShot(true);
    connect(&tmrPlay, &QTimer::timeout, this, &TfraMedia::tmrPlayTimer);
    connect(m_player.get(), &AudioPlayer::ended, this, &TfraMedia::wmpPlayerEnded);
    m_session = new MusicSession(*this, *m_player, this);
    wmpPlayer->SetStarter([this] { m_session->play(); });
    connect(m_player.get(), &AudioPlayer::failed, this, &TfraMedia::wmpPlayerFailed);

    tmrNotice.setInterval(kNoticeMilliseconds);
    tmrNotice.setSingleShot(true);
    connect(&tmrNotice, &QTimer::timeout, this, &TfraMedia::setStatusText);
    tmrWatch.setInterval(kWatchMilliseconds);
    tmrWatch.setSingleShot(true);
    connect(&tmrWatch, &QTimer::timeout, this, &TfraMedia::tmrWatchTimer);
    // Each change restarts the wait, so a burst of changes leads to one scan.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &tmrWatch, qOverload<>(&QTimer::start));
    connect(&m_hasher, &LibraryHasher::Hashed, this, &TfraMedia::ShowHashes);
    m_tagReader = new EmbeddedTagReader(EmbeddedTagReader::DefaultCacheFolder(), this);
    connect(m_tagReader, &EmbeddedTagReader::Read, this, &TfraMedia::ShowEmbedded);
}

TfraMedia::~TfraMedia() = default;

void TfraMedia::Initialize()
{
    PlayList.Clear();
    PlayList.Rewind();
    try {
        m_db.OpenDatabase(m_host.AppPath() + QStringLiteral("/Data/MyMedia.edb"));
        m_hasher.SetLibrary(m_db.fileName());
    } catch (const MediaDBError& error) {
        // Without its database the view still shows and plays; library changes fail.
        qWarning("Tavrin: the music library cannot be opened: %s", error.what());
    }
}

void TfraMedia::Finalize()
{
    m_player->stop();
}

void TfraMedia::SetMusicFolder(const QString& folder)
{
    if (folder != m_musicFolder)
        ScanFolder(folder);
}

void TfraMedia::ScanFolder(const QString& folder)
{
    m_musicFolder = folder;
    WatchFolder(folder);
    ScanMusicFolder();
}

void TfraMedia::ScanMusicFolder()
{
    const BusyScope busy(m_busy);
    // Hashing waits while the scan reads the folder, so as not to slow it down.
    m_hasher.SetPaused(true);
    const auto resume = qScopeGuard([this] { m_hasher.SetPaused(false); });
    QElapsedTimer sinceShown;
    MediaLibrary(m_db).ScanFolder(m_musicFolder, [&](int filesRead) {
        if (sinceShown.isValid() && sinceShown.elapsed() < kProgressMilliseconds)
            return;
        sinceShown.start();
        m_host.SetStatusText(3, QStringLiteral(" Reading music files: %1").arg(filesRead));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    LoadList();
}

void TfraMedia::WatchFolder(const QString& folder)
{
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!folder.isEmpty() && QDir(folder).exists())
        m_watcher.addPath(folder);
}

void TfraMedia::tmrWatchTimer()
{
    // A change seen during a scan or a command is taken up once it is over.
    if (m_busy) {
        tmrWatch.start();
        return;
    }
    if (m_watchWaits < kMostWatchWaits && writtenLately(m_musicFolder)) {
        ++m_watchWaits;
        tmrWatch.start();
        return;
    }
    m_watchWaits = 0;
    // A folder that was removed and made again is watched anew.
    WatchFolder(m_musicFolder);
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

void TfraMedia::LoadList()
{
    // Only the music folder's files: records of a former folder stay in the table, unlisted.
    // Rows, keys and files are made as the records are read, then only the rows are put in
    // order: each key and file knows the list row it is given. Hashing waits meanwhile, as it
    // does while a scan reads the folder: the load reads on two threads and wants both cores.
    const bool paused = m_hasher.Paused();
    m_hasher.SetPaused(true);
    const auto resume = qScopeGuard([this, paused] { m_hasher.SetPaused(paused); });
    ListedMedia media;
    media.OrderRows(m_db.ReadFolderMedia(m_musicFolder, media));
    m_filter->setNextKeys(std::move(media.keys));
    // A reload of a long list replaces as many rows as it brings.
    FreeElsewhere(m_model->setRows(std::move(media.rows)));
    m_hasher.Hash(std::move(media.hashing));
    setStatusText();
    // The reload dropped the selection without a change signal.
    UpdateDetails();
}

void TfraMedia::AddListItem(const MediaRecord& r)
{
    m_model->append({r.fTitle, r.fArtist, r.fAlbum, r.fGenre, r.fYear, r.fQuality, r.fSeconds, r.fFileSize,
                     r.fDirectory, r.fFileName, SystemIcons::shared().IconIndexForName(r.fFileName), r.fSha1});
}

void TfraMedia::ShowHashes(const std::vector<HashedFile>& files)
{
    for (const auto& [row, file] : FindHashedRows(m_model->rows(), files))
        m_model->setSha1(row, file->sha1);
}

void TfraMedia::setStatusText()
{
    m_host.SetStatusText(3, QStringLiteral(" Music Files: %1").arg(m_model->rowCount()));
}

void TfraMedia::AddDownloadedFile(const QString& fileName, int32_t fileSize)
{
    // The name comes from another peer: only a plain name inside the music folder is taken.
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\\\x00-\\x1f\\x7f]"));
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('.')) || fileName.contains(unsafe)) {
        qWarning("Tavrin: a download with an unsafe file name was not added to the library");
        return;
    }
    MediaRecord record = MediaLibrary::ReadRecord(m_musicFolder, fileName, fileSize);
    m_db.DeleteMedia(m_musicFolder, fileName);
    m_db.AddMedia(record);
    AddListItem(record);
    setStatusText();
    m_hasher.Add({m_musicFolder, fileName, QString(), 0, 0, m_model->rowCount() - 1});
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

MediaSession& TfraMedia::Session()
{
    return *m_session;
}

QString TfraMedia::OwnCoverFile(const QString& artist, const QString& album) const
{
    QString artistPart, albumPart;
    if (coverNamePart(artist, artistPart) && coverNamePart(album, albumPart)) {
        const QString file = m_host.AppPath() + QStringLiteral("/Covers/") + artistPart + QStringLiteral(" - ") +
                             albumPart + QStringLiteral(".jpg");
        if (QFile::exists(file))
            return file;
    }
    return QString();
}

QString TfraMedia::CoverFile(const QString& artist, const QString& album) const
{
    const QString own = OwnCoverFile(artist, album);
    if (!own.isEmpty())
        return own;
    const QString fallback = m_host.AppPath() + QStringLiteral("/Covers/defaultcover.jpg");
    return QFile::exists(fallback) ? fallback : QString();
}

void TfraMedia::UpdateDetails()
{
    m_detailsRequest = 0;
    const QList<int> rows = selectedRows();
    if (rows.size() != 1) {
        ShowDefaultCover();
        ShowNoLyric();
        return;
    }
    const MediaRow row = m_model->at(rows.front());
    const QString cover = OwnCoverFile(row.artist, row.album);
    if (cover.isEmpty())
        ShowDefaultCover();
    else
        ShowCover(cover);
    QString artist, title, lyric;
    if (coverNamePart(row.artist, artist) && coverNamePart(row.title, title))
        lyric = m_host.AppPath() + QStringLiteral("/Lyrics/") + artist + QStringLiteral(" - ") + title +
                QStringLiteral(".txt");
    const bool needLyric = lyric.isEmpty() || !QFile::exists(lyric);
    if (needLyric)
        ShowNoLyric();
    else
        ShowLyric(lyric);
    // Files of their own win; what is missing may be in the file's tag, read away from the
    // window's thread. Until it comes the panel shows the default cover and no lyric.
    const bool needCover = cover.isEmpty();
    if (!needCover && !needLyric)
        return;
    m_lyricHeading = needLyric ? row.artist + QStringLiteral(" - ") + row.title : QString();
    m_detailsRequest = m_tagReader->Ask({row.path(), needCover ? imgCover->size() : QSize(), false});
}

void TfraMedia::ShowEmbedded(const EmbeddedTags& tags)
{
    if (tags.request != m_detailsRequest)
        return;
    if (!tags.cover.isNull())
        imgCover->setPixmap(QPixmap::fromImage(tags.cover));
    if (!m_lyricHeading.isEmpty() && !tags.lyrics.isEmpty())
        ShowLyricText(m_lyricHeading, tags.lyrics);
}

void TfraMedia::ShowCover(const QString& path)
{
    const QImage picture = QFile::exists(path) ? LoadJpegFile(path, imgCover->size()) : QImage();
    if (picture.isNull())
        ShowDefaultCover();
    else
        imgCover->setPixmap(QPixmap::fromImage(picture));
}

void TfraMedia::ShowDefaultCover()
{
    // The default cover file, or the program's own picture when that file is missing or damaged.
    const QString path = m_host.AppPath() + QStringLiteral("/Covers/defaultcover.jpg");
    const QImage picture = QFile::exists(path) ? LoadJpegFile(path, imgCover->size()) : QImage();
    imgCover->setPixmap(picture.isNull() ? Artwork::defaultCover(200) : QPixmap::fromImage(picture));
}

void TfraMedia::ShowNotice(const QString& text)
{
    m_host.SetStatusText(3, text);
    tmrNotice.start();
}

void TfraMedia::ShowNoLyric()
{
    memLyric->setPlainText(noLyric());
    memLyric->selectAll();
    memLyric->setAlignment(Qt::AlignCenter);
    memLyric->moveCursor(QTextCursor::Start);
}

void TfraMedia::ShowLyric(const QString& path)
{
    if (!QFile::exists(path)) {
        ShowNoLyric();
        return;
    }
    ShowLyricText(LocalFileTitle(path), QString::fromUtf8(TFileUtils::LoadFileText(path)));
}

void TfraMedia::ShowLyricText(const QString& heading, const QString& lyric)
{
    QStringList lines = lyric.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString& line : lines)
        line = TStringUtils::TrimControls(line);
    const QString text = TStringUtils::TrimControls(lines.join(QLatin1Char('\n')));
    memLyric->setPlainText(QLatin1Char('\n') + heading + QStringLiteral("\n\n") + text);
    memLyric->selectAll();
    memLyric->setAlignment(Qt::AlignCenter);
    memLyric->moveCursor(QTextCursor::Start);
}

void TfraMedia::popMediaPopup()
{
    const qsizetype selected = selectedRows().size();
    m_popItems[0]->setEnabled(selected >= 1);
    m_popItems[3]->setEnabled(selected >= 1);
    m_popItems[1]->setEnabled(selected == 1);
    m_popItems[2]->setEnabled(selected == 1);
    // A link names the file by its SHA-1: a file not hashed yet has none to give.
    bool hashed = selected >= 1;
    for (int row : selectedRows())
        hashed = hashed && m_model->rows().hashed(size_t(row));
    mnuPopMediaCopyMagnet->setEnabled(hashed);
}

void TfraMedia::CopyMagnetLinks()
{
    QStringList links;
    for (int row : selectedRows()) {
        const MediaRow file = m_model->at(row);
        if (!file.sha1.isEmpty())
            links << MagnetLink{file.sha1, ShownFileName(file.fileName), file.size}.text();
    }
    if (!links.isEmpty())
        QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
}
