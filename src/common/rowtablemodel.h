// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/sortabletablemodel.h"

#include <vector>

// A table model over a vector of rows: appending, replacing, removing, and a stable sort.
template <typename Row> class RowTableModel : public SortableTableModel {
public:
    using SortableTableModel::SortableTableModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    const Row& at(int row) const { return m_rows[size_t(row)]; }
    const std::vector<Row>& rows() const { return m_rows; }

    // Returns the rows it replaced, for a caller that would rather free them elsewhere.
    std::vector<Row> setRows(std::vector<Row> rows)
    {
        beginResetModel();
        m_rows.swap(rows);
        endResetModel();
        return rows;
    }

    void clear() { setRows({}); }

    void append(Row row)
    {
        const int at = int(m_rows.size());
        beginInsertRows({}, at, at);
        m_rows.push_back(std::move(row));
        endInsertRows();
    }

    void replace(int row, Row value)
    {
        m_rows[size_t(row)] = std::move(value);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    void removeRowAt(int row)
    {
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        restripeFrom(row);
    }

protected:
    // Sorts stably by less(a, b).
    template <typename Less> void sortRows(Less less)
    {
        reorderRows(
            m_rows.size(), [&](int x, int y) { return less(m_rows[size_t(x)], m_rows[size_t(y)]); },
            [&](const std::vector<int>& order) {
                std::vector<Row> sorted;
                sorted.reserve(m_rows.size());
                for (const int from : order)
                    sorted.push_back(std::move(m_rows[size_t(from)]));
                m_rows = std::move(sorted);
            });
    }

    std::vector<Row> m_rows;
};
