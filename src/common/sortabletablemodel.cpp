// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/sortabletablemodel.h"

void SortableTableModel::restripeFrom(int row)
{
    // A removed last row leaves nothing after it, so no repaint is asked for.
    if (row < rowCount())
        emit dataChanged(index(row, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void SortableTableModel::movePersistentIndexes(const QModelIndexList& before, const std::vector<int>& order)
{
    // Inverts order: order[p] = old gives newPlace[old] = p. For example, order {2, 0, 1} gives
    // {1, 2, 0}, so the index that was on row 0 moves to row 1.
    std::vector<int> newPlace(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        newPlace[size_t(order[i])] = int(i);
    QModelIndexList after;
    for (const QModelIndex& old : before)
        after << index(newPlace[size_t(old.row())], old.column());
    changePersistentIndexList(before, after);
}
