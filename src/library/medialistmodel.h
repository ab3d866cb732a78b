#pragma once

#include "common/rowtablemodel.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// One row of the library list: what the list shows of a file and where the file lies.
struct MediaRow {
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString year;
    int32_t quality = 0;
    int32_t seconds = 0;
    int32_t size = 0;
    QString folder;
    QString fileName;
    int icon = -1;
    QString sha1; // "urn:sha1:...", empty until the file was hashed

    QString path() const { return folder + QLatin1Char('/') + fileName; }
};

// The library list: icon, Title, Artist, Album, Genre, Year, Quality, Duration, Size and the file's
// name, rows on odd positions striped. Sorting follows a signed state: 0 unsorted, +/-(column + 1)
// ascending or descending; texts compare by their codes after lowering A to Z, Quality and Size
// as numbers. Every cell's tooltip names the file, so two files with the same tags can be told
// apart.
class MediaListModel final : public RowTableModel<MediaRow> {
    Q_OBJECT
public:
    enum Column { IconColumn, TitleColumn, ArtistColumn, AlbumColumn, GenreColumn, YearColumn,
                  QualityColumn, DurationColumn, SizeColumn, FileNameColumn, ColumnCount };

    // icons gives the picture for an icon index.
    explicit MediaListModel(std::function<QVariant(int)> icons, QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A click on a column heading: the same column flips its direction, another one is sorted
    // ascending. The list is sorted once; rows added later are appended.
    void columnClicked(int column);
    int sortState() const { return m_sortState; }
    void sortBy(int state);

    // A row's SHA-1 is shown in no column: it changes without a repaint, and without making
    // the filter search the list afresh.
    void setSha1(int row, const QString& sha1) { m_rows[size_t(row)].sha1 = sha1; }

    // The background of the row shown at a position: odd positions are striped.
    static QVariant StripeAt(int position);

    // Compares two rows under a sort state; negative, zero or positive.
    static int compare(const MediaRow& a, const MediaRow& b, int state);

signals:
    // The rows were sorted, their views not yet told: the row at position p came from order[p].
    void rowsSorted(const std::vector<int>& order);

private:
    void reordered(const std::vector<int>& order) override { emit rowsSorted(order); }
    static QString cellText(const MediaRow& row, int column);

    std::function<QVariant(int)> m_icons;
    int m_sortState = 0;
};
