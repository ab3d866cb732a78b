// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/medialistmodel.h"

#include "common/columnheading.h"
#include "common/formatting.h"
#include "common/localnames.h"
#include "platform/themecolours.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <cstdlib>
#include <iterator>

namespace {

// A song's place: its track number, behind its disc from the second disc on ("2-3"), so that the
// common single disc shows no more than the track.
QString TrackText(int32_t track, int32_t disc)
{
    if (track <= 0)
        return {};
    return disc > 1 ? QStringLiteral("%1-%2").arg(disc).arg(track) : QString::number(track);
}

} // namespace

MediaListModel::MediaListModel(std::function<QVariant(int)> icons, QObject* parent)
    : SortableTableModel(parent), m_icons(std::move(icons))
{
}

int MediaListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MediaListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MediaListModel::data(const QModelIndex& index, int role) const
{
    // An index at or past the row count gives nothing, so m_rows is never read out of range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The stripe depends only on the row's position and not on its content, so it stays right
    // after a sort or a removal.
    if (role == Qt::BackgroundRole)
        return StripeAt(index.row());
    if (role == Qt::FontRole) {
        // The font is set only for the playing row; any other row gets an empty QVariant and keeps
        // the view's default font.
        const auto row = size_t(index.row());
        // The name tells most rows apart before the whole path is made.
        if (m_playingFile.isEmpty() || m_rows.fileName(row) != m_playingName || m_rows.path(row) != m_playingFile)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    // Only the icon column has a picture, and it has one only when an icons function was given;
    // the row holds an icon index that this function turns into the picture.
    if (role == Qt::DecorationRole && index.column() == IconColumn)
        return m_icons ? m_icons(m_rows.icon(size_t(index.row()))) : QVariant();
    if (role == Qt::ToolTipRole) {
        // The tooltip is the cell's text, a line break, then the file's name, e.g. "Song\na.mp3".
        // In the File Name column, or on an empty cell, it is the name alone, so the name never
        // shows twice.
        const QString fileName = ShownFileName(m_rows.fileName(size_t(index.row())));
        const QString text = index.column() == FileNameColumn ? QString() : cellText(index.row(), index.column());
        return text.isEmpty() ? fileName : text + QLatin1Char('\n') + fileName;
    }
    // Roles not handled above give an empty QVariant.
    return role == Qt::DisplayRole ? QVariant(cellText(index.row(), index.column())) : QVariant();
}

void MediaListModel::setPlayingFile(const QString& path)
{
    // Setting the same path again changes nothing, so no repaint happens.
    if (path == m_playingFile)
        return;
    m_playingFile = path;
    // lastIndexOf gives -1 when there is no '/', so mid(0) keeps the whole path as the name.
    m_playingName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // An empty list has no valid index(0, 0), so the signal is sent only when there are rows.
    // Naming FontRole lets views fetch the fonts again without re-reading the texts.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::FontRole});
}

QString MediaListModel::cellText(int row, int column) const
{
    const auto at = size_t(row);
    switch (column) {
    case TitleColumn: return m_rows.title(at);
    case ArtistColumn: return m_rows.artist(at);
    case AlbumColumn: return m_rows.album(at);
    // The disc is passed with the track so that songs from the second disc on show "disc-track".
    case TrackColumn:
        return TrackText(m_rows.track(at), m_rows.disc(at));
    case GenreColumn: return m_rows.genre(at);
    case YearColumn: return m_rows.year(at);
    // Quality is always shown as a number, even when it is 0.
    case QualityColumn: return QString::number(m_rows.quality(at));
    case DurationColumn: return FormatDuration(m_rows.seconds(at));
    case SizeColumn: return FormatSize(m_rows.size(at));
    case FileNameColumn:
        return ShownFileName(m_rows.fileName(at));
    case FolderColumn:
        return shownFolder(at);
    // The icon column and any column out of range have no text.
    default: return {};
    }
}

void MediaListModel::setBaseFolder(const QString& folder)
{
    m_baseFolder = folder;
    // Only the Folder column's cells change. With no roles named, every role of those cells is
    // read again.
    if (rowCount() > 0)
        emit dataChanged(index(0, FolderColumn), index(rowCount() - 1, FolderColumn));
}

QString MediaListModel::shownFolder(size_t row) const
{
    // A file kept elsewhere (a folder outside the music folder) shows its whole folder.
    const QString folder = m_rows.folder(row);
    // Comparing the sizes first cheaply rejects most folders before the texts are compared.
    if (folder.size() == m_baseFolder.size() && folder == m_baseFolder)
        return {};
    // The size test comes before the indexing, so folder[m_baseFolder.size()] is always in range.
    // Requiring a '/' there keeps base "/m" from matching "/m2". For example, base "/m" and folder
    // "/m/a/b" show "a/b".
    if (folder.size() > m_baseFolder.size() && folder[m_baseFolder.size()] == QLatin1Char('/') &&
        folder.startsWith(m_baseFolder))
        return ShownFileName(folder.mid(m_baseFolder.size() + 1));
    return ShownFileName(folder);
}

QVariant MediaListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections inside the column range have a heading.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    // What each column holds, for its tool tip and for screen readers.
    static const char* const descriptions[ColumnCount] = {
        QT_TR_NOOP("The kind of file"),
        QT_TR_NOOP("The song's title, from its tag or file name"),
        QT_TR_NOOP("The artist"),
        QT_TR_NOOP("The album"),
        QT_TR_NOOP("The genre"),
        QT_TR_NOOP("The year"),
        QT_TR_NOOP("The bit rate, in kilobits a second"),
        QT_TR_NOOP("The playing time"),
        QT_TR_NOOP("The file's size"),
        QT_TR_NOOP("The file's name"),
        QT_TR_NOOP("The track number on its album"),
        QT_TR_NOOP("The folder beneath the music folder that holds the file")};
    static const char* const captions[] = {"",     "Title",   "Artist",   "Album", "Genre",     "Year",
                                           "Quality", "Duration", "Size",  "File Name", "Track"};
    const QString caption = section == FolderColumn ? tr("Folder") : QString::fromLatin1(captions[section]);
    // QT_TR_NOOP only marks the descriptions for translation, so tr() translates them here, each
    // time the heading is asked for.
    return ColumnHeading(role, caption, tr(descriptions[section]), tr("File Type"));
}

QVariant MediaListModel::StripeAt(int position)
{
    // Positions 1, 3, 5 and so on are striped; even positions keep the view's background.
    return position % 2 == 1 ? QVariant(ThemeColours::ListStripe(QGuiApplication::palette())) : QVariant();
}

MediaRows MediaListModel::setRows(MediaRows rows)
{
    // The swap happens between the reset signals, so views never see a half-changed list. The old
    // rows leave through the return value.
    beginResetModel();
    std::swap(m_rows, rows);
    endResetModel();
    return rows;
}

void MediaListModel::setRows(const std::vector<MediaRow>& rows)
{
    // Each row is packed into the compact form, so the model is reset once for the whole list.
    MediaRows compact;
    for (const MediaRow& row : rows)
        compact.append(row);
    setRows(std::move(compact));
}

void MediaListModel::append(const MediaRow& row)
{
    // The new row goes to the end even when the list is sorted.
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_rows.append(row);
    endInsertRows();
}

void MediaListModel::replace(int row, const MediaRow& value)
{
    m_rows.set(size_t(row), value);
    // Every column of the row is refreshed because any field of the new value may differ.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void MediaListModel::setTrack(int row, int32_t track, int32_t disc)
{
    m_rows.setTrack(size_t(row), track, disc);
    // Only the Track cell shows the track and disc, so only it is refreshed.
    emit dataChanged(index(row, TrackColumn), index(row, TrackColumn));
}

void MediaListModel::removeRowAt(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.erase(size_t(row));
    endRemoveRows();
    // Every row after the removed one moves up a position, which flips its stripe. restripeFrom is
    // given the first position that moved.
    restripeFrom(row);
}

void MediaListModel::columnClicked(int column)
{
    // Example: from state 2 (Title ascending), clicking Title (column 1) gives -2, descending.
    // Clicking Artist (column 2) gives 3, Artist ascending.
    sortBy(std::abs(m_sortState) == column + 1 ? -m_sortState : column + 1);
}

void MediaListModel::sortBy(int state)
{
    // The state is kept even when it sorts nothing, so sortState() still reports the heading that
    // was clicked.
    m_sortState = state;
    // The icon column's captions are all empty: sorting by it keeps the order.
    const int column = std::abs(state) - 1;
    if (state == 0 || column == IconColumn || column >= ColumnCount)
        return;
    // The icon column has no field, so a column's field is fields[column - 1]. TitleColumn (1)
    // maps to Title, TrackColumn (10) to Track and FolderColumn (11) to Folder.
    static constexpr MediaRows::Field fields[] = {
        MediaRows::Field::Title,    MediaRows::Field::Artist, MediaRows::Field::Album,
        MediaRows::Field::Genre,    MediaRows::Field::Year,   MediaRows::Field::Quality,
        MediaRows::Field::Duration, MediaRows::Field::Size,   MediaRows::Field::FileName,
        MediaRows::Field::Track,    MediaRows::Field::Folder};
    // The Order is made once, before the sort, and reads the ranks it needs up front.
    const MediaRows::Order order = m_rows.orderBy(fields[column - 1]);
    const bool descending = state < 0;
    reorderRows(
        m_rows.size(),
        [&](int x, int y) {
            // Descending reverses only the field's own comparison. Ties go to within(), which
            // orders the same way in both directions, so an album's songs stay in disc and track
            // order. For other fields within() gives 0, and equal rows count as neither before the
            // other.
            const int by = order.compare(size_t(x), size_t(y));
            if (by != 0)
                return descending ? by > 0 : by < 0;
            return order.within(size_t(x), size_t(y)) < 0;
        },
        [this](const std::vector<int>& placed) { m_rows.reorder(placed); });
}
