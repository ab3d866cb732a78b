// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumresultstree.h"

#include "platform/menucommand.h"
#include "search/albumresultsmodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

namespace {

// How long the tree goes unpainted while results pour in: short enough to look live.
constexpr int kPaintPauseMilliseconds = 50;

} // namespace

AlbumResultsTree::AlbumResultsTree(QWidget* parent) : QTreeView(parent), m_model(new AlbumResultsModel(this))
{
    setObjectName(QStringLiteral("tvwAlbums"));
    setAccessibleName(tr("Albums Found"));
    setAccessibleDescription(tr("The albums found, each with its songs; Enter downloads the selected ones"));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The widths follow the order of AlbumResultsModel's Column enum.
    const int widths[AlbumResultsModel::ColumnCount] = {220, 120, 50, 110, 50, 70, 70, 80};
    for (int column = 0; column < AlbumResultsModel::ColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    connect(this, &QTreeView::doubleClicked, this, &AlbumResultsTree::downloadRequested);
    m_paintPause.setSingleShot(true);
    m_paintPause.setInterval(kPaintPauseMilliseconds);
    connect(&m_paintPause, &QTimer::timeout, this, &AlbumResultsTree::resumePaint);
    // Inserted rows, changed data and re-sorted tracks all go through the paint pause.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &AlbumResultsTree::holdPaint);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &AlbumResultsTree::holdPaint);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &AlbumResultsTree::holdPaint);

    popAlbums = new QMenu(this);
    popAlbums->setObjectName(QStringLiteral("popAlbums"));
    // item() adds a command to popAlbums that emits the given signal of this tree when chosen.
    const auto item = [this](const QString& caption, const char* name, auto action) {
        return AddMenuCommand(popAlbums, caption, name, this, action);
    };
    mnuPopAlbumsDownloadAlbum =
        item(tr("Download Album"), "mnuPopAlbumsDownloadAlbum", &AlbumResultsTree::downloadAlbumRequested);
    mnuPopAlbumsFindMissing =
        item(tr("Find Missing Tracks"), "mnuPopAlbumsFindMissing", &AlbumResultsTree::findMissingRequested);
    mnuPopAlbumsKeepSearching =
        item(tr("Keep Searching"), "mnuPopAlbumsKeepSearching", &AlbumResultsTree::keepSearchingRequested);
    popAlbums->addSeparator();
    mnuPopAlbumsDownload = item(tr("Download"), "mnuPopAlbumsDownload", &AlbumResultsTree::downloadRequested);
    connect(this, &QWidget::customContextMenuRequested, this, &AlbumResultsTree::popUp);
}

void AlbumResultsTree::popUp(const QPoint& at)
{
    // The album commands apply when the selection touches any album, through its own row or one of
    // its tracks; Download applies only to track rows whose album row is not selected.
    const bool albums = !albumsOfSelection().empty();
    mnuPopAlbumsDownloadAlbum->setEnabled(albums);
    mnuPopAlbumsFindMissing->setEnabled(albums);
    mnuPopAlbumsKeepSearching->setEnabled(albums);
    mnuPopAlbumsDownload->setEnabled(!selectedTracks().empty());
    // The requested point is in viewport coordinates, so it is mapped from the viewport to place
    // the menu.
    popAlbums->popup(viewport()->mapToGlobal(at));
}

void AlbumResultsTree::keyPressEvent(QKeyEvent* event)
{
    // Enter and Return start a download and are not passed on, so the base view does not act on
    // them too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit downloadRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void AlbumResultsTree::holdPaint()
{
    // The first change starts the pause and is painted as usual; changes arriving while it runs
    // turn viewport painting off. For example, a change at 0 ms starts the timer, one at 10 ms
    // stops painting, and at 50 ms resumePaint paints both.
    if (m_paintPause.isActive())
        viewport()->setUpdatesEnabled(false);
    else
        m_paintPause.start();
}

void AlbumResultsTree::resumePaint()
{
    // If no change came during the pause, painting is still on and the timer is not restarted, so
    // the next change begins a fresh pause.
    if (viewport()->updatesEnabled())
        return;
    // Repaints the whole tree.
    viewport()->setUpdatesEnabled(true);
    // Restarting the timer holds the changes of the next moments for the next single repaint.
    m_paintPause.start();
}

void AlbumResultsTree::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles)
{
    // The tracks of a collapsed album are not shown: there is nothing to repaint, and looking
    // for their rows among those shown would walk every album.
    if (topLeft.parent().isValid() && !isExpanded(topLeft.parent()))
        return;
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

std::vector<int> AlbumResultsTree::selectedAlbums() const
{
    std::vector<int> albums;
    // selectedRows gives column 0 of each fully selected row. A row whose trackOf is -1 is an
    // album row, and its row is the album's index.
    for (const QModelIndex& row : selectionModel()->selectedRows())
        if (m_model->trackOf(row) < 0)
            albums.push_back(row.row());
    std::sort(albums.begin(), albums.end());
    return albums;
}

std::vector<int> AlbumResultsTree::albumsOfSelection() const
{
    std::vector<int> albums;
    for (const QModelIndex& row : selectionModel()->selectedRows())
        albums.push_back(AlbumResultsModel::albumOf(row));
    std::sort(albums.begin(), albums.end());
    albums.erase(std::unique(albums.begin(), albums.end()), albums.end());
    return albums;
}

std::vector<std::pair<int, int>> AlbumResultsTree::selectedTracks() const
{
    // selectedAlbums comes back sorted, which binary_search relies on.
    const std::vector<int> albums = selectedAlbums();
    std::vector<std::pair<int, int>> tracks;
    for (const QModelIndex& row : selectionModel()->selectedRows()) {
        const int album = AlbumResultsModel::albumOf(row);
        const int track = m_model->trackOf(row);
        // Tracks whose album row is also selected are left out, because the album row already
        // stands for them.
        if (track >= 0 && !std::binary_search(albums.begin(), albums.end(), album))
            tracks.emplace_back(album, track);
    }
    // The result is sorted by album, then by track index.
    std::sort(tracks.begin(), tracks.end());
    return tracks;
}
