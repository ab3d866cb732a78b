// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/sortabletablemodel.h"
#include "library/mediarows.h"

#include <QString>
#include <functional>
#include <vector>

// The library list: icon, Title, Artist, Album, Genre, Year, Quality, Duration, Size, the file's
// name, Track (shown beside Album) and the file's folder beneath the music folder, rows on odd
// positions striped. Sorting follows a signed state: 0 unsorted, +/-(column + 1) ascending or
// descending; texts compare by their codes after lowering A to Z, Quality and Size as numbers;
// Album then orders each album's songs by disc and track. Every cell's tooltip names the file, so
// two files with the same tags can be told apart. The rows are kept compact (MediaRows); a row
// handed out is made on demand.
class MediaListModel final : public SortableTableModel {
    Q_OBJECT
public:
    enum Column { IconColumn, TitleColumn, ArtistColumn, AlbumColumn, GenreColumn, YearColumn,
                  QualityColumn, DurationColumn, SizeColumn, FileNameColumn, TrackColumn, FolderColumn,
                  ColumnCount };

    // icons gives the picture for an icon index.
    explicit MediaListModel(std::function<QVariant(int)> icons, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The Folder column shows each file's folder from here down: empty for the folder itself.
    void setBaseFolder(const QString& folder);

    const MediaRows& rows() const { return m_rows; }
    MediaRow at(int row) const { return m_rows.row(size_t(row)); }
    // Returns the rows it replaced, for a caller that would rather free them elsewhere.
    MediaRows setRows(MediaRows rows);
    void setRows(const std::vector<MediaRow>& rows);
    void clear() { setRows(MediaRows()); }
    void append(const MediaRow& row);
    void replace(int row, const MediaRow& value);
    void removeRowAt(int row);

    // A click on a column heading: the same column flips its direction, another one is sorted
    // ascending. The list is sorted once; rows added later are appended.
    void columnClicked(int column);
    int sortState() const { return m_sortState; }
    void sortBy(int state);

    // A row's SHA-1 is shown in no column: it changes without a repaint, and without making
    // the filter search the list afresh.
    void setSha1(int row, const QString& sha1) { m_rows.setSha1(size_t(row), sha1); }
    // Track and disc numbers read after the row was listed.
    void setTrack(int row, int32_t track, int32_t disc);

    // The file the player plays: its row is shown in bold. Empty when nothing plays.
    void setPlayingFile(const QString& path);

    // The background of the row shown at a position: odd positions are striped.
    static QVariant StripeAt(int position);

signals:
    // The rows were sorted, their views not yet told: the row at position p came from order[p].
    void rowsSorted(const std::vector<int>& order);

private:
    void reordered(const std::vector<int>& order) override { emit rowsSorted(order); }
    QString cellText(int row, int column) const;
    QString shownFolder(size_t row) const;

    MediaRows m_rows;
    std::function<QVariant(int)> m_icons;
    int m_sortState = 0;
    QString m_baseFolder;
    QString m_playingFile;
    QString m_playingName;
};
