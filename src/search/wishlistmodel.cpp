// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/wishlistmodel.h"

#include "common/formatting.h"
#include "common/stringutils.h"

#include <QLocale>

// Shows each wish of the row table as ten columns and takes edits back. data answers the display,
// edit, check and tooltip roles from the Wish at the row. flags decides by the wish's mode which
// cells can be edited or checked. setData copies the wish, lets take check and apply the new
// value, then replaces the row and emits edited with its row. Nested indexes have no columns, so
// the model stays a flat table.
int WishlistModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// A mode value outside the four gives an empty text.
QString WishlistModel::modeText(int mode)
{
    switch (mode) {
    case Wish::Keywords: return tr("Keywords");
    case Wish::Artist: return tr("Artist");
    case Wish::Song: return tr("Song");
    case Wish::Album: return tr("Album");
    default: return {};
    }
}

QString WishlistModel::stateText(Wish::State state)
{
    switch (state) {
    case Wish::State::Active: return tr("Searching");
    case Wish::State::Paused: return tr("Paused");
    case Wish::State::Done: return tr("Done");
    }
    // Reached only for a state value outside the enum, such as one cast from an unchecked number.
    return {};
}

QVariant WishlistModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headings are given; rows have no headers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The headings are only marked for translation here and are translated at each call through
    // tr.
    static const char* const headings[ColumnCount] = {
        QT_TR_NOOP("Mode"), QT_TR_NOOP("Search For"), QT_TR_NOOP("Title or Album"), QT_TR_NOOP("Exact"),
        QT_TR_NOOP("Lowest Bit Rate"), QT_TR_NOOP("Largest Size"), QT_TR_NOOP("Download"),
        QT_TR_NOOP("State"), QT_TR_NOOP("Last Run"), QT_TR_NOOP("Found")};
    return section >= 0 && section < ColumnCount ? tr(headings[section]) : QVariant();
}

QVariant WishlistModel::display(const Wish& wish, int column) const
{
    switch (column) {
    case ModeColumn: return modeText(wish.mode);
    case TextColumn: return wish.text;
    case SecondColumn: return wish.second;
    // A zero filter means no filter and shows Any; a bit rate of 192 shows as "192 kbps".
    case BitRateColumn: return wish.minBitRate > 0 ? tr("%1 kbps").arg(wish.minBitRate) : tr("Any");
    case SizeColumn: return wish.maxSize > 0 ? FormatSize(wish.maxSize) : tr("Any");
    case StateColumn: return stateText(wish.state);
    case LastRunColumn:
        return wish.lastRun.isValid()
                   ? QLocale().toString(wish.lastRun.toLocalTime(), QLocale::ShortFormat)
                   : tr("Never");
    case FoundColumn:
        // Shows the count and the last find, e.g. a count of 3 shows "3: " followed by lastFound.
        return wish.found == 0 ? tr("Nothing yet") : tr("%1: %2").arg(wish.found).arg(wish.lastFound);
    default: return {};
    }
}

QVariant WishlistModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against rowCount, so an index left stale by a removal gives no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Wish& wish = at(index.row());
    const int column = index.column();
    // Exact and Download show only checkboxes and have no display text.
    if (role == Qt::CheckStateRole && (column == ExactColumn || column == DownloadColumn)) {
        const bool on = column == ExactColumn ? wish.exact : wish.download;
        return on ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::EditRole) {
        switch (column) {
        case TextColumn: return wish.text;
        case SecondColumn: return wish.second;
        case BitRateColumn: return wish.minBitRate;
        // The size is edited in whole megabytes: 5242880 bytes shows as 5, and a size under one
        // megabyte shows as 0.
        case SizeColumn: return wish.maxSize / BytesPerMegabyte;
        default: break;
        }
    }
    if (role == Qt::DisplayRole)
        return display(wish, column);
    if (role == Qt::ToolTipRole && column == FoundColumn && !wish.lastFound.isEmpty())
        return wish.lastFound;
    return {};
}

Qt::ItemFlags WishlistModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return flags;
    const Wish& wish = at(index.row());
    const bool twoTexts = wish.mode == Wish::Song || wish.mode == Wish::Album;
    switch (index.column()) {
    case TextColumn:
    case BitRateColumn:
    case SizeColumn: return flags | Qt::ItemIsEditable;
    // The second text belongs only to Song and Album wishes; for the other modes it is shown but
    // cannot be edited.
    case SecondColumn: return twoTexts ? flags | Qt::ItemIsEditable : flags;
    case ExactColumn:
        // A keyword wish has nothing to match exactly.
        return wish.mode == Wish::Keywords ? flags : flags | Qt::ItemIsUserCheckable;
    case DownloadColumn: return flags | Qt::ItemIsUserCheckable;
    default: return flags;
    }
}

bool WishlistModel::take(Wish& wish, int column, const QVariant& value, int role)
{
    // A checkbox edit: any value other than Qt::Checked clears the flag.
    if (role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        if (column == ExactColumn && wish.mode != Wish::Keywords)
            wish.exact = on;
        else if (column == DownloadColumn)
            wish.download = on;
        else
            return false;
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    bool number = false;
    // Converted once for both number columns; number tells whether the value was a number at all.
    const int amount = value.toInt(&number);
    switch (column) {
    case TextColumn:
    case SecondColumn: {
        // The text goes through TStringUtils::TrimControls before the empty check, so an edit that
        // leaves nothing is refused and the old text stays.
        const QString text = TStringUtils::TrimControls(value.toString());
        const bool twoTexts = wish.mode == Wish::Song || wish.mode == Wish::Album;
        if (text.isEmpty() || (column == SecondColumn && !twoTexts))
            return false;
        (column == TextColumn ? wish.text : wish.second) = text;
        return true;
    }
    case BitRateColumn:
        // Bit rates run from 0, meaning any, to 10000; a value that is not a number is refused.
        if (!number || amount < 0 || amount > 10000)
            return false;
        wish.minBitRate = amount;
        return true;
    case SizeColumn:
        // The megabyte count is capped so the product fits in int32: INT32_MAX / 1048576 is 2047,
        // so 2047 MB is the largest size accepted.
        if (!number || amount < 0 || amount > INT32_MAX / BytesPerMegabyte)
            return false;
        wish.maxSize = amount * BytesPerMegabyte;
        return true;
    default: return false;
    }
}

bool WishlistModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Cells that flags does not mark editable or checkable are refused here too, so no view can
    // write to them.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    // Edits work on a copy, so a refused value leaves the row as it was.
    Wish wish = at(index.row());
    if (!take(wish, index.column(), value, role))
        return false;
    replace(index.row(), std::move(wish));
    // Emitted after the replacement, so a listener that reads the row sees the new wish.
    emit edited(index.row());
    return true;
}

int WishlistModel::rowOf(int serial) const
{
    // A linear search over the rows; the first row with the serial wins.
    for (int row = 0; row < rowCount(); ++row)
        if (at(row).serial == serial)
            return row;
    return -1;
}
