#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>
#include <vector>

class MediaListModel;

// The rows of the library list that match the filter box: every word typed must be found, in
// any letter case, in the title, the artist or the album. Rows keep the list's own order, and
// stripes follow the shown positions. The library table is not touched.
class MediaFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit MediaFilterModel(MediaListModel& list, QObject* parent = nullptr);

    void setFilterText(const QString& text);
    QString filterText() const { return m_text; }
    // The list's row of a shown row, and the reverse (-1 when that row is hidden).
    int listRow(int shownRow) const;
    int shownRow(int listRow) const;

    QVariant data(const QModelIndex& index, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool matches(int listRow) const;
    // The list's rows moved or went: what the last filter found no longer fits them.
    void forgetFound() { m_found.clear(); }

    MediaListModel& m_list;
    QString m_text;
    // The words typed, case-folded.
    QStringList m_words;
    // Whether each list row matched the filter before the last change; empty when unknown.
    // Typing on at the end of the text only narrows the rows: one that did not match before
    // cannot match now and is not searched again.
    mutable std::vector<bool> m_found;
    bool m_narrowing = false;
};
