// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class MusicPlayback;
class QListView;
class QPushButton;

// The running play list beside the library list: the songs in the order they play, the one
// playing marked. Rows are dragged or moved up and down, removed, or all cleared but the song
// playing; a double-click plays a row.
class PlayQueuePanel final : public QWidget {
    Q_OBJECT
public:
    PlayQueuePanel(MusicPlayback& playback, QWidget* parent);

private:
    int selectedRow() const;
    void moveSelected(int step);
    void removeSelected();
    void updateButtons();

    MusicPlayback& m_playback;
    QListView* lvwQueue;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QPushButton* btnRemove;
    QPushButton* btnClear;
};
