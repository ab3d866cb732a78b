// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/searchkeys.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

class MediaListModel;

// The rows of the library list that match the filter box: every word typed must be found, in
// any letter case, in the title, the artist or the album. Rows keep the list's own order, and
// stripes follow the shown positions. The library table is not touched.
//
// The shown rows are one ascending vector of list rows: a keystroke costs one pass over the
// filter's keys and one layout change, whatever the length of the list.
class MediaFilterModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MediaFilterModel(MediaListModel& list, QObject* parent = nullptr);

    void setFilterText(const QString& text);
    // The keys of the rows the list is about to be reset to, laid out as they were read; taken
    // at that reset when they fit, so the first word typed finds them ready.
    void setNextKeys(SearchKeys keys) { m_nextKeys = std::move(keys); }
    QString filterText() const { return m_text; }
    // The list's row of a shown row, and the reverse (-1 when that row is hidden).
    int listRow(int shownRow) const;
    int shownRow(int listRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Whether one list row matches the text.
    bool matches(int listRow) const;
    // Clears in m_found the rows that lack one of the words from firstWord on.
    void findWords(qsizetype firstWord);
    // Shows the rows m_found marks, keeping every persistent index on its list row (given in
    // the order of persistentIndexList), and ends the layout change.
    void showFound(const std::vector<int>& persistentListRows);
    // The list rows of the persistent indexes, in their order.
    std::vector<int> persistentListRows() const;
    // The list's rows moved, went or changed: what the last filter found no longer fits them.
    void forgetFound() { m_found.clear(); }
    // The first shown position whose list row is at least listRow.
    int firstShownFrom(int listRow) const;

    void listAboutToBeReset();
    void listReset();
    void listLayoutAboutToChange();
    void listRowsSorted(const std::vector<int>& order);
    void listLayoutChanged();
    void listRowsInserted(const QModelIndex& parent, int first, int last);
    void listRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void listRowsRemoved(const QModelIndex& parent, int first, int last);
    void listDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

    MediaListModel& m_list;
    QString m_text;
    // The words typed, case-folded; those without surrogates also as the keys hold them.
    QStringList m_words;
    std::vector<std::string> m_keys;
    // Taken from the loader with the list's rows, kept in step with sorts and rows added at the
    // end, built afresh when the filter is used after any other change of the list.
    SearchKeys m_searchKeys;
    SearchKeys m_nextKeys;
    // Whether the keys followed the list's last change of layout.
    bool m_keysSorted = false;
    // Whether each list row matches the text, while the list is unchanged since. Typing on at the
    // end of the text only narrows the rows: one that did not match before cannot match now and
    // is not searched again.
    std::vector<uint8_t> m_found;
    // The list rows shown, ascending.
    std::vector<int> m_shown;
    // The list rows under the persistent indexes while the list is sorted.
    QList<QPersistentModelIndex> m_sorting;
    bool m_removing = false;
};
