// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/albumgrouping.h"

#include <QAbstractItemModel>
#include <QTimer>
#include <vector>

// The results of an Album search as a tree: one row per album (artist, album, year, how many of
// its tracks were found, hosts, its usual bit rate, how many tracks the library holds, and, once
// Download Album ran, how many are complete), its tracks beneath in album order.
class AlbumResultsModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        ArtistColumn,
        YearColumn,
        TracksColumn,
        HostsColumn,
        BitRateColumn,
        InLibraryColumn,
        StatusColumn,
        ColumnCount
    };

    explicit AlbumResultsModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const AlbumGrouping& albums() const { return m_grouping; }
    // The album of an index (its own row or one of its tracks'), or -1.
    static int albumOf(const QModelIndex& index);
    // The track (index in the album's tracks) of a track row, or -1 for an album row.
    int trackOf(const QModelIndex& index) const;

    // Folds a result into its album; false when the album refused it (it holds too much).
    bool add(const AlbumHit& hit);
    void update(int32_t searchId, int32_t resultId, int32_t hosts, const QStringList& sources);
    void setDownloading(int album, int track, int32_t downloadId);
    void downloadCompleted(int32_t downloadId);
    void clear();

private:
    QVariant albumData(const Album& album, int column) const;
    QVariant trackData(const Album& album, const AlbumTrack& track, int column) const;
    // Views learn of changed rows once per event-loop turn, not once per result: a flood of
    // results then costs a view one pass over its rows a turn.
    void changed(const AlbumGrouping::Placement& placement);
    void tellChanged();

    AlbumGrouping m_grouping;
    int m_firstChanged = -1; // album rows changed since views were last told, -1 for none
    int m_lastChanged = -1;
    std::vector<int> m_tracksChanged; // albums whose track rows changed, perhaps repeated
    QTimer m_tell;
};
