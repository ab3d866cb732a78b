// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/rowtablemodel.h"
#include "search/wish.h"

// The wishlist as a table: the mode, the texts, the exact match, the lowest bit rate, the largest
// size, whether finds are downloaded, the state, the last run and what was found. The texts, the
// filters and the two flags are edited in place; every edit is told by edited().
class WishlistModel final : public RowTableModel<Wish> {
    Q_OBJECT
public:
    enum Column { ModeColumn, TextColumn, SecondColumn, ExactColumn, BitRateColumn, SizeColumn,
                  DownloadColumn, StateColumn, LastRunColumn, FoundColumn, ColumnCount };
    static constexpr int32_t BytesPerMegabyte = 1024 * 1024;

    using RowTableModel::RowTableModel;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The row of the wish with this serial, or -1.
    int rowOf(int serial) const;
    static QString modeText(int mode);
    static QString stateText(Wish::State state);

signals:
    void edited(int row);

private:
    QVariant display(const Wish& wish, int column) const;
    // Puts an edited value into the wish; false when the value does not fit the column.
    static bool take(Wish& wish, int column, const QVariant& value, int role);
};
