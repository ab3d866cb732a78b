// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumresultsmodel.h"

#include "common/columnheading.h"

#include <algorithm>

namespace {

// An album row's internal id is 0; a track row's is its album's number plus one.
constexpr quintptr kAlbumRow = 0;

} // namespace

AlbumResultsModel::AlbumResultsModel(QObject* parent) : QAbstractItemModel(parent)
{
    m_tell.setSingleShot(true);
    // With a zero interval and a single shot, tellChanged runs once on the next turn of the event
    // loop, however many changed() calls come before it.
    m_tell.setInterval(0);
    connect(&m_tell, &QTimer::timeout, this, &AlbumResultsModel::tellChanged);
}

QModelIndex AlbumResultsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // A track row's internal id is its album's row plus one, so it can never equal kAlbumRow. For
    // example, row 3 under album 5 carries id 6.
    return parent.isValid() ? createIndex(row, column, quintptr(parent.row()) + 1)
                            : createIndex(row, column, kAlbumRow);
}

QModelIndex AlbumResultsModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kAlbumRow)
        return {};
    // A track row's parent is the album row it encodes: id 6 gives album row 5, in column 0.
    return createIndex(int(child.internalId() - 1), 0, kAlbumRow);
}

int AlbumResultsModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_grouping.albums().size());
    // Only column 0 of an album row has children; track rows have none.
    if (parent.internalId() != kAlbumRow || parent.column() != 0)
        return 0;
    return int(m_grouping.at(parent.row()).tracks.size());
}

int AlbumResultsModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

int AlbumResultsModel::albumOf(const QModelIndex& index)
{
    if (!index.isValid())
        return -1;
    return index.internalId() == kAlbumRow ? index.row() : int(index.internalId() - 1);
}

int AlbumResultsModel::trackOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kAlbumRow)
        return -1;
    // A display row maps through the album's `order` to an index in `tracks`. For example, with
    // order {2, 0, 1}, display row 0 is tracks[2].
    return m_grouping.at(albumOf(index)).order[size_t(index.row())];
}

QVariant AlbumResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const Album& album = m_grouping.at(albumOf(index));
    const int track = trackOf(index);
    return track < 0 ? albumData(album, index.column())
                     : trackData(album, album.tracks[size_t(track)], index.column());
}

QVariant AlbumResultsModel::albumData(const Album& album, int column) const
{
    switch (column) {
    case NameColumn:
        return album.album;
    case ArtistColumn:
        return album.artist;
    case YearColumn:
        return album.year;
    case TracksColumn:
        // Once fetching, songs already in the library count as done. For example, 3 complete plus
        // 2 in the library of 12 reads "5 of 12 complete".
        return album.fetching
                   ? tr("%1 of %2 complete").arg(album.complete + album.inLibrary).arg(album.total())
                   : tr("%1 of %2 tracks").arg(album.tracks.size()).arg(album.total());
    case HostsColumn:
        return QString::number(album.hostCount());
    case BitRateColumn:
        return album.usualBitRate > 0 ? tr("%1 kbps").arg(album.usualBitRate) : QString();
    case InLibraryColumn:
        return QString::number(album.inLibrary);
    default:
        return {};
    }
}

QVariant AlbumResultsModel::trackData(const Album& album, const AlbumTrack& track, int column) const
{
    switch (column) {
    case NameColumn:
        // Numbered tracks are padded to two digits, so track 7 shows as "07. Title"; a track
        // without a number shows only its title.
        return track.track > 0
                   ? QStringLiteral("%1. %2").arg(track.track, 2, 10, QLatin1Char('0')).arg(track.title)
                   : track.title;
    case ArtistColumn:
        return album.artist;
    case HostsColumn:
        return QString::number(track.hosts());
    case InLibraryColumn:
        return track.inLibrary ? tr("Yes") : QString();
    case StatusColumn:
        switch (track.state) {
        case AlbumTrack::State::Downloading:
            return tr("Downloading");
        case AlbumTrack::State::Complete:
            return tr("Complete");
        case AlbumTrack::State::Wanted:
            break;
        }
        return QString();
    default:
        return {};
    }
}

QVariant AlbumResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    // What each column holds, for its tool tip and for screen readers.
    static const char* const descriptions[ColumnCount] = {
        QT_TR_NOOP("The album, and beneath it its songs"),
        QT_TR_NOOP("The album's artist"),
        QT_TR_NOOP("The year the hosts tell"),
        QT_TR_NOOP("How many of the album's songs were found, of how many it has"),
        QT_TR_NOOP("How many hosts offer songs of the album"),
        QT_TR_NOOP("The bit rate most of its songs have, in kilobits a second"),
        QT_TR_NOOP("How many of its songs are in your library already"),
        QT_TR_NOOP("What is being done with the album")};
    static const char* const captions[ColumnCount] = {
        QT_TR_NOOP("Album"), QT_TR_NOOP("Artist"),   QT_TR_NOOP("Year"),       QT_TR_NOOP("Tracks"),
        QT_TR_NOOP("Hosts"), QT_TR_NOOP("Bit Rate"), QT_TR_NOOP("In Library"), QT_TR_NOOP("Status")};
    // Both tables follow the order of the Column enum, so section indexes them directly; sections
    // outside it were turned away above.
    return ColumnHeading(role, tr(captions[section]), tr(descriptions[section]));
}

bool AlbumResultsModel::add(const AlbumHit& hit)
{
    // place() only looks, which lets the row insertion be announced before the grouping changes;
    // album -1 means the album refused the hit.
    const AlbumGrouping::Placement placement = m_grouping.place(hit);
    if (placement.album < 0)
        return false;
    if (placement.newAlbum) {
        // A new album is a new top-level row at the index the grouping gives it; the insertion
        // itself tells the views, so changed() is not needed.
        beginInsertRows({}, placement.album, placement.album);
        m_grouping.add(hit, placement);
        endInsertRows();
        return true;
    }
    const QModelIndex album = index(placement.album, 0);
    if (placement.newTrack) {
        // A new track is inserted at its sorted display row under its album row. changed() follows
        // because the album's own counts change too.
        beginInsertRows(album, placement.row, placement.row);
        const AlbumGrouping::Placement added = m_grouping.add(hit, placement);
        endInsertRows();
        changed(added);
        return true;
    }
    const Album& into = m_grouping.at(placement.album);
    // No row moves when the hit has no number, or when the track it joins already has one; only
    // its data changes in place.
    if (hit.track == 0 || into.tracks[size_t(into.order[size_t(placement.row)])].track != 0) {
        changed(m_grouping.add(hit, placement));
        return true;
    }
    // A track that learns its number moves to its place among the others.
    const QList<QPersistentModelIndex> parents{QPersistentModelIndex(album)};
    emit layoutAboutToBeChanged(parents);
    const QModelIndexList before = persistentIndexList();
    // Each persistent index's track is recorded as its index in `tracks`, which stays fixed while
    // `order` is re-sorted; -1 marks indexes outside this album, which are kept as they are.
    std::vector<int> tracks;
    for (const QModelIndex& held : before)
        tracks.push_back(held.parent() == album ? trackOf(held) : -1);
    const AlbumGrouping::Placement moved = m_grouping.add(hit, placement);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << (tracks[size_t(i)] < 0 ? before[i]
                                        : index(into.rowOf(tracks[size_t(i)]), before[i].column(), album));
    changePersistentIndexList(before, after);
    emit layoutChanged(parents);
    changed(moved);
    return true;
}

void AlbumResultsModel::changed(const AlbumGrouping::Placement& placement)
{
    if (placement.album < 0)
        return;
    // Changed album rows are folded into a single range first..last. For example, changes to
    // albums 9 and then 4 give the range 4 to 9.
    m_firstChanged = m_firstChanged < 0 ? placement.album : std::min(m_firstChanged, placement.album);
    m_lastChanged = std::max(m_lastChanged, placement.album);
    // A row of 0 or more means one of the album's track rows changed. Only an immediate repeat is
    // skipped here; tellChanged removes the rest.
    if (placement.row >= 0 && (m_tracksChanged.empty() || m_tracksChanged.back() != placement.album))
        m_tracksChanged.push_back(placement.album);
    // The timer is started only when idle, so a burst of changes is told once.
    if (!m_tell.isActive())
        m_tell.start();
}

void AlbumResultsModel::tellChanged()
{
    if (m_firstChanged < 0)
        return;
    emit dataChanged(index(m_firstChanged, 0), index(m_lastChanged, ColumnCount - 1));
    std::sort(m_tracksChanged.begin(), m_tracksChanged.end());
    m_tracksChanged.erase(std::unique(m_tracksChanged.begin(), m_tracksChanged.end()), m_tracksChanged.end());
    for (const int changed : m_tracksChanged) {
        const QModelIndex album = index(changed, 0);
        // Each album's track rows are told as one block covering all of its rows and columns.
        emit dataChanged(index(0, 0, album), index(rowCount(album) - 1, ColumnCount - 1, album));
    }
    // Resetting the range and the list starts the next batch empty.
    m_firstChanged = m_lastChanged = -1;
    m_tracksChanged.clear();
}

void AlbumResultsModel::update(int32_t searchId, int32_t resultId, int32_t hosts, const QStringList& sources)
{
    // A result the grouping does not know returns album -1, which changed() ignores.
    changed(m_grouping.update(searchId, resultId, hosts, sources));
}

void AlbumResultsModel::setDownloading(int album, int track, int32_t downloadId)
{
    m_grouping.setDownloading(album, track, downloadId);
    AlbumGrouping::Placement placement;
    placement.album = album;
    // The track is given as its index in `tracks`; rowOf turns it into the display row to refresh.
    placement.row = m_grouping.at(album).rowOf(track);
    changed(placement);
}

void AlbumResultsModel::downloadCompleted(int32_t downloadId)
{
    changed(m_grouping.downloadCompleted(downloadId));
}

void AlbumResultsModel::clear()
{
    beginResetModel();
    // Pending changes are dropped and the timer stopped inside the reset, so tellChanged never
    // names rows of albums that are gone.
    m_grouping.clear();
    m_firstChanged = m_lastChanged = -1;
    m_tracksChanged.clear();
    m_tell.stop();
    endResetModel();
}
