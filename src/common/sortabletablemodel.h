// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <algorithm>
#include <vector>

// A table model that sorts its rows in place: a stable sort that keeps selections and other
// persistent indexes on their rows. The lists stripe their rows by position, so a removal
// repaints the rows behind it.
class SortableTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // The rows were sorted, their views not yet told: the row at position p came from order[p].
    virtual void reordered(const std::vector<int>&) {}

    // Sorts count rows stably by less(x, y) over their numbers; place(order) puts them in the
    // new order, where row p becomes the one that was at order[p].
    template <typename Less, typename Place> void reorderRows(size_t count, Less less, Place place)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<int> order(count);
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), less);
        place(order);
        reordered(order);
        movePersistentIndexes(before, order);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // A row was removed: the rows after it, now at row on, change their stripes.
    void restripeFrom(int row);

private:
    void movePersistentIndexes(const QModelIndexList& before, const std::vector<int>& order);
};
