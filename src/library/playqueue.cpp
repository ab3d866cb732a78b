// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/playqueue.h"

#include "common/formatting.h"
#include "common/localnames.h"
#include "platform/artwork.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <algorithm>

namespace {

// Rows without the play mark keep its room, so every title starts at the same place.
QIcon blankIcon()
{
    // Built once, on the first call, and shared by every row.
    static const QIcon blank = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    return blank;
}

} // namespace

PlayQueue::PlayQueue(QObject* parent)
    : QAbstractListModel(parent), m_random(QRandomGenerator::global()->generate())
{
    // Clear leaves Current at -1 instead of the field's default 0, so an empty queue has no
    // in-order next row.
    m_list.Clear();
}

int PlayQueue::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_list.Files.size());
}

QVariant PlayQueue::data(const QModelIndex& index, int role) const
{
    // A row past the end gives an empty value instead of reading outside the list.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QString& path = m_list.Files.at(index.row());
    const bool playing = index.row() == m_playing;
    switch (role) {
    case Qt::DisplayRole:
        return LocalFileTitle(ShownFileName(path));
    case Qt::ToolTipRole:
        return ShownFileName(path);
    case Qt::DecorationRole:
        return playing ? Artwork::glyph(Artwork::Glyph::Play) : blankIcon();
    case Qt::FontRole:
        if (playing) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        return playing ? tr("Playing") : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags PlayQueue::flags(const QModelIndex& index) const
{
    // Rows are dragged to a place between rows, never onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
}

bool PlayQueue::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                         const QModelIndex& destinationParent, int destinationChild)
{
    // Only a single row of this flat list can move; destinationChild may equal rowCount(), which
    // means the end.
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0 ||
        sourceRow >= rowCount() || destinationChild < 0 || destinationChild > rowCount())
        return false;
    // Going to its own place or to just after itself leaves the row where it is, so there is
    // nothing to move.
    if (destinationChild == sourceRow || destinationChild == sourceRow + 1)
        return false;
    MoveRow(sourceRow, destinationChild);
    return true;
}

void PlayQueue::Start(const QStringList& paths)
{
    beginResetModel();
    m_list.Clear();
    for (const QString& path : paths)
        m_list.AddFile(path, -1);
    // Rewind sets Current to 0, so in order the first upcoming row is row 0.
    m_list.Rewind();
    m_played = QList<bool>(paths.size(), false);
    m_history.clear();
    m_playing = -1;
    endResetModel();
    // Called after endResetModel, so UpcomingChanged is sent while the model is consistent again.
    chooseUpcoming();
}

QString PlayQueue::PathAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_list.Files.at(row) : QString();
}

int PlayQueue::RowAfterSkip()
{
    // Unless one song repeats, Next goes where an end would. With One, it steps on instead:
    // shuffled to an open row or a new round, in order to the next row with a wrap. Playing row 3
    // of 4 gives 0.
    if (m_repeat != RepeatMode::One)
        return m_upcoming;
    if (rowCount() == 0)
        return -1;
    if (m_shuffle)
        return pickShuffled(true);
    return m_playing + 1 < rowCount() ? m_playing + 1 : 0;
}

int PlayQueue::RowBefore() const
{
    // Shuffled, it goes back to the history entry before the last one, and stays put with a single
    // entry. In order, row 0 wraps to the last row only under Repeat All.
    if (m_shuffle)
        return m_history.size() >= 2 ? m_history.at(m_history.size() - 2) : m_playing;
    if (m_playing > 0)
        return m_playing - 1;
    return m_repeat == RepeatMode::All ? rowCount() - 1 : m_playing;
}

void PlayQueue::PlayRow(int row, bool back)
{
    if (row < 0 || row >= rowCount())
        return;
    // Going back drops the current entry, and a row equal to the new last entry is not listed
    // twice. For example, history [2,5,7] and back to 5 gives [2], then [2,5].
    if (back && !m_history.isEmpty())
        m_history.removeLast();
    if (!m_history.isEmpty() && m_history.last() == row)
        m_history.removeLast();
    m_history.append(row);
    // A shuffled round that has played every row starts a new one.
    if (!m_played.contains(false))
        m_played.fill(false);
    m_played[row] = true;
    // The design's list hands out the row, which leaves its position behind it.
    m_list.Current = row;
    m_list.NextFile();
    const int old = m_playing;
    m_playing = row;
    markPlaying(row, old);
    chooseUpcoming();
}

void PlayQueue::Finish()
{
    const int old = m_playing;
    m_playing = -1;
    m_history.clear();
    m_played.fill(false);
    // Past the end the list's position goes back to its first file.
    m_list.Current = -1;
    m_list.NextFile();
    markPlaying(-1, old);
    chooseUpcoming();
}

void PlayQueue::markPlaying(int row, int oldRow)
{
    // An index of -1 or one out of range is skipped; both rows are repainted so the play mark
    // moves.
    for (int changed : {oldRow, row}) {
        if (changed >= 0 && changed < rowCount())
            emit dataChanged(index(changed), index(changed));
    }
}

template <typename Where> void PlayQueue::remap(Where where)
{
    // Only a row that is gone maps to -1.
    m_playing = m_playing < 0 ? -1 : where(m_playing);
    QList<int> history;
    for (int row : std::as_const(m_history)) {
        // Rows that are gone are dropped, and neighbours that become equal are merged. History
        // [1,3,1] with row 3 removed gives [1].
        if (const int moved = where(row); moved >= 0 && (history.isEmpty() || history.last() != moved))
            history.append(moved);
    }
    m_history = history;
    // Resized to the new row count; played marks follow their rows.
    QList<bool> played(rowCount(), false);
    for (int row = 0; row < m_played.size(); ++row) {
        if (const int moved = where(row); moved >= 0 && moved < played.size())
            played[moved] = m_played.at(row);
    }
    m_played = played;
    // Current becomes the row after the playing one, -1 when the last row plays, and 0 when
    // nothing plays. Playing 2 of 5 gives 3.
    m_list.Current = m_playing >= 0 && m_playing + 1 < rowCount() ? m_playing + 1 : (m_playing < 0 ? 0 : -1);
}

void PlayQueue::MoveRow(int from, int to)
{
    const int count = rowCount();
    if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1)
        return;
    // Qt takes the destination as counted before the move, and QList::move takes it as counted
    // after. Moving from 1 to 4 gives target 3, and rows 2 and 3 shift up to 1 and 2.
    beginMoveRows({}, from, from, {}, to);
    const int target = to > from ? to - 1 : to;
    m_list.Files.move(from, target);
    remap([from, target](int row) {
        if (row == from)
            return target;
        if (from < target && row > from && row <= target)
            return row - 1;
        if (target < from && row >= target && row < from)
            return row + 1;
        return row;
    });
    endMoveRows();
    chooseUpcoming();
}

void PlayQueue::RemoveRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // Sorted and without duplicates, so each row is removed once and the binary search below
    // works.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The song playing goes on playing; it stays in the list.
    const int count = rowCount();
    rows.removeIf([this, count](int row) { return row < 0 || row >= count || row == m_playing; });
    const QList<int> gone = rows;
    // Removed from the last row to the first, so the rows still to remove keep their indices.
    for (auto at = rows.crbegin(); at != rows.crend(); ++at) {
        beginRemoveRows({}, *at, *at);
        m_list.Files.removeAt(*at);
        endRemoveRows();
    }
    remap([&gone](int row) {
        if (gone.contains(row))
            return -1;
        // A row's new index is its old one less the number of removed rows before it. With rows
        // [1,3] gone, row 4 becomes 2.
        return row - int(std::lower_bound(gone.begin(), gone.end(), row) - gone.begin());
    });
    chooseUpcoming();
}

void PlayQueue::ClearQueue()
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        rows << row;
    RemoveRows(rows);
}

void PlayQueue::SetShuffle(bool on)
{
    if (on == m_shuffle)
        return;
    m_shuffle = on;
    // A new round starts from the song playing.
    m_played.fill(false);
    if (m_playing >= 0)
        m_played[m_playing] = true;
    m_history = m_playing >= 0 ? QList<int>{m_playing} : QList<int>();
    chooseUpcoming();
}

void PlayQueue::SetRepeat(RepeatMode mode)
{
    if (mode == m_repeat)
        return;
    m_repeat = mode;
    chooseUpcoming();
}

int PlayQueue::Neighbour(int row, int step) const
{
    // A shuffled list has no fixed neighbour.
    if (m_shuffle)
        return -1;
    const int other = row + step;
    return other >= 0 && other < rowCount() ? other : -1;
}

int PlayQueue::pickShuffled(bool anyRound)
{
    QList<int> open;
    for (int row = 0; row < rowCount(); ++row) {
        // The open rows are those not yet played in this round, never the playing one.
        if (!m_played.at(row) && row != m_playing)
            open << row;
    }
    // Without anyRound, an exhausted round gives -1. With it, every other row is open, and a
    // one-row list may pick its playing row.
    if (open.isEmpty() && anyRound) {
        // A new round: any row but the one playing, unless it is the only one.
        for (int row = 0; row < rowCount(); ++row) {
            if (row != m_playing || rowCount() == 1)
                open << row;
        }
    }
    // bounded(n) gives 0 to n-1, so the pick is always an index into open.
    return open.isEmpty() ? -1 : open.at(int(m_random.bounded(quint32(open.size()))));
}

void PlayQueue::chooseUpcoming()
{
    const int old = m_upcoming;
    const QString oldPath = m_upcomingPath;
    const int count = rowCount();
    // Checked in order: an empty list, one song repeating, shuffle, and then in order. A shuffled
    // new round starts only under Repeat All or when nothing plays, and past the last row the list
    // wraps to row 0 only under Repeat All.
    if (count == 0)
        m_upcoming = -1;
    else if (m_repeat == RepeatMode::One && m_playing >= 0)
        m_upcoming = m_playing;
    else if (m_shuffle)
        m_upcoming = pickShuffled(m_repeat == RepeatMode::All || m_playing < 0);
    else if (m_list.Current >= 0)
        m_upcoming = m_list.Current;
    else
        m_upcoming = m_repeat == RepeatMode::All ? 0 : -1;
    m_upcomingPath = PathAt(m_upcoming);
    // A row moved into the upcoming place brings another file.
    if (m_upcoming != old || m_upcomingPath != oldPath)
        emit UpcomingChanged();
}
