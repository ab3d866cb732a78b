// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QTreeView>
#include <utility>
#include <vector>

class AlbumResultsModel;
class QAction;
class QMenu;

// The album rows of an Album search with their tracks beneath, and their menu: Download Album,
// Find Missing Tracks, Keep Searching, and Download for single tracks.
class AlbumResultsTree final : public QTreeView {
    Q_OBJECT
public:
    explicit AlbumResultsTree(QWidget* parent = nullptr);

    AlbumResultsModel& model() const { return *m_model; }
    // The albums whose own rows are selected, first to last.
    std::vector<int> selectedAlbums() const;
    // The albums of the selection: of album rows and of track rows.
    std::vector<int> albumsOfSelection() const;
    // The selected track rows whose album row is not selected: (album, track).
    std::vector<std::pair<int, int>> selectedTracks() const;

signals:
    // Double click, Enter, or the menu's Download.
    void downloadRequested();
    void downloadAlbumRequested();
    void findMissingRequested();
    void keepSearchingRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void popUp(const QPoint& at);
    // A flood of results would repaint the tree at every turn of the event loop: after one
    // repaint, the changes of the next moments are gathered into the next.
    void holdPaint();
    void resumePaint();

    AlbumResultsModel* m_model;
    QMenu* popAlbums;
    QAction* mnuPopAlbumsDownloadAlbum;
    QAction* mnuPopAlbumsFindMissing;
    QAction* mnuPopAlbumsKeepSearching;
    QAction* mnuPopAlbumsDownload;
    QTimer m_paintPause;
};
