// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumresultstree.h"

#include "search/albumresultsmodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

AlbumResultsTree::AlbumResultsTree(QWidget* parent) : QTreeView(parent), m_model(new AlbumResultsModel(this))
{
    setObjectName(QStringLiteral("tvwAlbums"));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[AlbumResultsModel::ColumnCount] = {220, 120, 50, 110, 50, 70, 70, 80};
    for (int column = 0; column < AlbumResultsModel::ColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    connect(this, &QTreeView::doubleClicked, this, &AlbumResultsTree::downloadRequested);

    popAlbums = new QMenu(this);
    popAlbums->setObjectName(QStringLiteral("popAlbums"));
    const auto item = [this](const QString& caption, const char* name, void (AlbumResultsTree::*command)()) {
        QAction* added = popAlbums->addAction(caption);
        added->setObjectName(QString::fromLatin1(name));
        connect(added, &QAction::triggered, this, command);
        return added;
    };
    mnuPopAlbumsDownloadAlbum =
        item(tr("Download Album"), "mnuPopAlbumsDownloadAlbum", &AlbumResultsTree::downloadAlbumRequested);
    mnuPopAlbumsFindMissing =
        item(tr("Find Missing Tracks"), "mnuPopAlbumsFindMissing", &AlbumResultsTree::findMissingRequested);
    popAlbums->addSeparator();
    mnuPopAlbumsDownload = item(tr("Download"), "mnuPopAlbumsDownload", &AlbumResultsTree::downloadRequested);
    connect(this, &QWidget::customContextMenuRequested, this, &AlbumResultsTree::popUp);
}

void AlbumResultsTree::popUp(const QPoint& at)
{
    const bool albums = !albumsOfSelection().empty();
    mnuPopAlbumsDownloadAlbum->setEnabled(albums);
    mnuPopAlbumsFindMissing->setEnabled(albums);
    mnuPopAlbumsDownload->setEnabled(!selectedTracks().empty());
    popAlbums->popup(viewport()->mapToGlobal(at));
}

void AlbumResultsTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit downloadRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

std::vector<int> AlbumResultsTree::selectedAlbums() const
{
    std::vector<int> albums;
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
    const std::vector<int> albums = selectedAlbums();
    std::vector<std::pair<int, int>> tracks;
    for (const QModelIndex& row : selectionModel()->selectedRows()) {
        const int album = AlbumResultsModel::albumOf(row);
        const int track = m_model->trackOf(row);
        if (track >= 0 && !std::binary_search(albums.begin(), albums.end(), album))
            tracks.emplace_back(album, track);
    }
    std::sort(tracks.begin(), tracks.end());
    return tracks;
}
