// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/playqueuepanel.h"

#include "library/musicplayback.h"
#include "library/playqueue.h"
#include "platform/shortcutkey.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

// Shows the playback's queue model directly in the list, so the rows, their order and the playing
// mark come from the queue itself. The buttons and keys act on the one selected row, and
// updateButtons runs again whenever the selection or the queue changes.
PlayQueuePanel::PlayQueuePanel(MusicPlayback& playback, QWidget* parent) : QWidget(parent), m_playback(playback)
{
    PlayQueue& queue = m_playback.Queue();
    auto* title = new QLabel(tr("Play &Queue"), this);
    lvwQueue = new QListView(this);
    lvwQueue->setObjectName(QStringLiteral("lvwQueue"));
    lvwQueue->setModel(&queue);
    lvwQueue->setAccessibleName(tr("Play Queue"));
    lvwQueue->setAccessibleDescription(tr("The songs of the running play list in the order they play"));
    lvwQueue->setSelectionMode(QAbstractItemView::SingleSelection);
    // InternalMove accepts drops only from this same view, so dragging reorders rows within the
    // queue model and nothing from outside can be dropped in.
    lvwQueue->setDragDropMode(QAbstractItemView::InternalMove);
    lvwQueue->setDefaultDropAction(Qt::MoveAction);
    lvwQueue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The play mark at the size of a line of text, so every row is as tall as the others.
    lvwQueue->setIconSize(QSize(16, 16));
    // The label's mnemonic, Alt+Q, moves the focus to the list.
    title->setBuddy(lvwQueue);

    btnUp = new QPushButton(tr("Move &Up"), this);
    btnUp->setObjectName(QStringLiteral("btnQueueUp"));
    btnDown = new QPushButton(tr("Move Do&wn"), this);
    btnDown->setObjectName(QStringLiteral("btnQueueDown"));
    btnRemove = new QPushButton(tr("&Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnQueueRemove"));
    btnClear = new QPushButton(tr("C&lear"), this);
    btnClear->setObjectName(QStringLiteral("btnQueueClear"));
    btnClear->setToolTip(tr("Removes every song but the one playing"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {btnUp, btnDown, btnRemove, btnClear})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(title);
    layout->addWidget(lvwQueue, 1);
    layout->addLayout(buttons);

    connect(btnUp, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(btnRemove, &QPushButton::clicked, this, &PlayQueuePanel::removeSelected);
    // Clear calls the queue directly and does not go through the panel or the selection.
    connect(btnClear, &QPushButton::clicked, &queue, &PlayQueue::ClearQueue);
    connect(lvwQueue, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { m_playback.PlayRow(index.row()); });
    // The WidgetShortcut context makes these keys work only while the list has the focus, so
    // Delete and Ctrl+arrows stay free in the rest of the window.
    AddShortcutKey(lvwQueue, {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut, this,
                   [this] { removeSelected(); });
    AddShortcutKey(lvwQueue, {QKeySequence(Qt::CTRL | Qt::Key_Up)}, Qt::WidgetShortcut, this,
                   [this] { moveSelected(-1); });
    AddShortcutKey(lvwQueue, {QKeySequence(Qt::CTRL | Qt::Key_Down)}, Qt::WidgetShortcut, this,
                   [this] { moveSelected(1); });
    // Enter plays the selected row, just as a double-click does.
    AddShortcutKey(lvwQueue, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, Qt::WidgetShortcut, this,
                   [this] { m_playback.PlayRow(selectedRow()); });
    // setModel on the view creates the selection model, so this connection must come after the
    // model is set.
    connect(lvwQueue->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PlayQueuePanel::updateButtons);
    // Each of these signals can change the count, where the selected row stands or which row is
    // playing, and updateButtons reads all three.
    connect(&queue, &QAbstractItemModel::modelReset, this, &PlayQueuePanel::updateButtons);
    connect(&queue, &QAbstractItemModel::rowsRemoved, this, &PlayQueuePanel::updateButtons);
    connect(&queue, &QAbstractItemModel::rowsMoved, this, &PlayQueuePanel::updateButtons);
    connect(&queue, &QAbstractItemModel::dataChanged, this, &PlayQueuePanel::updateButtons);
    // Sets the starting state, before any signal has fired.
    updateButtons();
}

// Returns -1 when nothing is selected. With single selection, the first selected row is the only
// one.
int PlayQueuePanel::selectedRow() const
{
    const QModelIndexList rows = lvwQueue->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void PlayQueuePanel::moveSelected(int step)
{
    const int row = selectedRow();
    const int target = row + step;
    // This stops a move off either end. For example, row 0 with step -1 gives target -1, and the
    // last row with step 1 gives target equal to rowCount.
    if (row < 0 || target < 0 || target >= m_playback.Queue().rowCount())
        return;
    // A row moved down stands before the row two below its old place.
    m_playback.Queue().MoveRow(row, step > 0 ? target + 1 : target);
    // The selection follows the moved row. For example, row 2 moved down calls MoveRow(2, 4), and
    // the song then sits at 3, which is selected.
    lvwQueue->setCurrentIndex(m_playback.Queue().index(target));
}

void PlayQueuePanel::removeSelected()
{
    if (const int row = selectedRow(); row >= 0)
        m_playback.Queue().RemoveRows({row});
}

void PlayQueuePanel::updateButtons()
{
    const int row = selectedRow();
    const int count = m_playback.Queue().rowCount();
    // Up needs a row above the selected one, and Down needs a row below it.
    btnUp->setEnabled(row > 0);
    btnDown->setEnabled(row >= 0 && row + 1 < count);
    // The song that is playing cannot be removed with the button.
    btnRemove->setEnabled(row >= 0 && row != m_playback.Queue().PlayingRow());
    // With one row, Clear is on only when no row is marked playing (PlayingRow below zero), since
    // clearing keeps the playing song.
    btnClear->setEnabled(count > 1 || (count == 1 && m_playback.Queue().PlayingRow() < 0));
}
