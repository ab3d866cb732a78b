// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QPushButton;
class QTableView;
class Wishlist;

// The wishlist, opened from the Search view: each wish with its last run, what it found and its
// state. Its texts, filters and flags are edited in the list (Edit, a double click or F2);
// Pause and Resume stop and restart a wish, Remove takes it off the list. It stays open beside
// the window.
class WishlistPanel final : public QDialog {
    Q_OBJECT
public:
    WishlistPanel(Wishlist& wishlist, QWidget* parent);

    // Shows the wish at row selected (-1 for none).
    void showRow(int row);

    void cmdEditClick();
    void cmdPauseClick();
    void cmdRemoveClick();

private:
    // The row of the current wish, or -1.
    int currentRow() const;
    // Pause reads Resume for a paused wish; the buttons need a wish.
    void updateButtons();

    Wishlist& m_wishlist;
    QTableView* lvwWishes;
    QPushButton* cmdEdit;
    QPushButton* cmdPause;
    QPushButton* cmdRemove;
};
