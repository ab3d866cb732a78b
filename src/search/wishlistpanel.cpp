// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/wishlistpanel.h"

#include "platform/reportlist.h"
#include "search/wishlist.h"
#include "search/wishlistmodel.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// A dialog that shows the wishlist's model in a table with Edit, Pause and Remove buttons; Close
// only hides it. Each button acts on the row that currentRow returns, which is the current row
// only while it is also selected. Pausing and removing go through the Wishlist, while editing
// opens the table's own editor on the model. updateButtons runs after every change of the current
// cell and after every data change, removal or reset in the model, so the buttons' enabled state
// and the Pause or Resume caption follow the selected wish.
WishlistPanel::WishlistPanel(Wishlist& wishlist, QWidget* parent) : QDialog(parent), m_wishlist(wishlist)
{
    setObjectName(QStringLiteral("frmWishlist"));
    setWindowTitle(tr("Wishlist"));
    resize(1040, 320);
    lvwWishes = new QTableView(this);
    lvwWishes->setObjectName(QStringLiteral("lvwWishes"));
    lvwWishes->setModel(&wishlist.model());
    ConfigureReportList(lvwWishes, {60, 130, 130, 45, 100, 80, 65, 70, 120, 200});
    // The list is edited in place; one wish at a time.
    lvwWishes->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwWishes->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    lvwWishes->horizontalHeader()->setSectionsClickable(false);

    const auto button = [this](const QString& caption, const char* name) {
        auto* created = new QPushButton(caption, this);
        created->setObjectName(QString::fromLatin1(name));
        return created;
    };
    cmdEdit = button(tr("Edit"), "cmdEditWish");
    cmdPause = button(tr("Pause"), "cmdPauseWish");
    cmdRemove = button(tr("Remove"), "cmdRemoveWish");
    QPushButton* close = button(tr("Close"), "cmdCloseWishlist");
    connect(cmdEdit, &QPushButton::clicked, this, &WishlistPanel::cmdEditClick);
    connect(cmdPause, &QPushButton::clicked, this, &WishlistPanel::cmdPauseClick);
    connect(cmdRemove, &QPushButton::clicked, this, &WishlistPanel::cmdRemoveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    connect(lvwWishes->selectionModel(), &QItemSelectionModel::currentChanged, this, &WishlistPanel::updateButtons);
    connect(&wishlist.model(), &QAbstractItemModel::dataChanged, this, &WishlistPanel::updateButtons);
    connect(&wishlist.model(), &QAbstractItemModel::rowsRemoved, this, &WishlistPanel::updateButtons);
    connect(&wishlist.model(), &QAbstractItemModel::modelReset, this, &WishlistPanel::updateButtons);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdPause);
    buttons->addWidget(cmdRemove);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvwWishes, 1);
    layout->addLayout(buttons);
    updateButtons();
}

int WishlistPanel::currentRow() const
{
    const QModelIndex current = lvwWishes->selectionModel()->currentIndex();
    // The current index can stay on a row that is no longer selected, e.g. after a Ctrl-click
    // deselects it; then -1 is returned and no row is acted on.
    return current.isValid() && lvwWishes->selectionModel()->isRowSelected(current.row(), {}) ? current.row()
                                                                                              : -1;
}

void WishlistPanel::showRow(int row)
{
    // A row out of range is passed over, but the buttons are still updated.
    if (row >= 0 && row < m_wishlist.model().rowCount()) {
        lvwWishes->selectRow(row);
        lvwWishes->setCurrentIndex(m_wishlist.model().index(row, WishlistModel::TextColumn));
    }
    updateButtons();
}

void WishlistPanel::updateButtons()
{
    const int row = currentRow();
    cmdEdit->setEnabled(row >= 0);
    cmdRemove->setEnabled(row >= 0);
    cmdPause->setEnabled(row >= 0);
    // Paused and Done wishes both show Resume, since only an Active wish counts as running here.
    const bool paused = row >= 0 && m_wishlist.model().at(row).state != Wish::State::Active;
    cmdPause->setText(paused ? tr("Resume") : tr("Pause"));
}

void WishlistPanel::cmdEditClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    QModelIndex cell = lvwWishes->currentIndex();
    // When the current cell cannot be edited, such as the Mode or State column, editing starts on
    // the wish's main text instead.
    if (!(cell.flags() & Qt::ItemIsEditable))
        cell = m_wishlist.model().index(row, WishlistModel::TextColumn);
    lvwWishes->setCurrentIndex(cell);
    lvwWishes->edit(cell);
}

void WishlistPanel::cmdPauseClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // An Active wish is passed true to pause it; a wish in any other state is passed false.
    m_wishlist.setPaused(row, m_wishlist.model().at(row).state == Wish::State::Active);
    // Updated at once so the caption matches the new state, whether or not the model signalled the
    // change.
    updateButtons();
}

void WishlistPanel::cmdRemoveClick()
{
    const int row = currentRow();
    if (row >= 0)
        m_wishlist.remove(row);
    updateButtons();
}
