// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mediafiltermodel.h"

#include "library/medialistmodel.h"

#include <algorithm>
#include <string_view>

namespace {

bool hasSurrogates(const QString& text)
{
    for (QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

// A word with a character beyond the basic plane is left to Qt's own comparison.
bool heldByFields(const MediaRow& row, const QString& word)
{
    return row.title.contains(word, Qt::CaseInsensitive) || row.artist.contains(word, Qt::CaseInsensitive) ||
           row.album.contains(word, Qt::CaseInsensitive);
}

} // namespace

MediaFilterModel::MediaFilterModel(MediaListModel& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list)
{
    m_shown.resize(size_t(list.rowCount()));
    for (size_t row = 0; row < m_shown.size(); ++row)
        m_shown[row] = int(row);
    connect(&list, &QAbstractItemModel::modelAboutToBeReset, this, &MediaFilterModel::listAboutToBeReset);
    connect(&list, &QAbstractItemModel::modelReset, this, &MediaFilterModel::listReset);
    connect(&list, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &MediaFilterModel::listLayoutAboutToChange);
    connect(&list, &MediaListModel::rowsSorted, this, &MediaFilterModel::listRowsSorted);
    connect(&list, &QAbstractItemModel::layoutChanged, this, &MediaFilterModel::listLayoutChanged);
    connect(&list, &QAbstractItemModel::rowsInserted, this, &MediaFilterModel::listRowsInserted);
    connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &MediaFilterModel::listRowsAboutToBeRemoved);
    connect(&list, &QAbstractItemModel::rowsRemoved, this, &MediaFilterModel::listRowsRemoved);
    connect(&list, &QAbstractItemModel::dataChanged, this, &MediaFilterModel::listDataChanged);
    connect(&list, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

void MediaFilterModel::setFilterText(const QString& text)
{
    if (text == m_text)
        return;
    // Text added at the end keeps every earlier word, or lengthens the last one.
    const bool narrowing =
        !m_words.isEmpty() && text.startsWith(m_text) && m_found.size() == size_t(m_list.rowCount());
    // The rows found hold every word but the last as it was: only that one and those after it
    // are looked for.
    const qsizetype firstWord = narrowing ? m_words.size() - 1 : 0;
    m_text = text;
    // The text is case-folded and split on spaces, with empty parts dropped: "ab  cd" gives two
    // words, and an empty or all-space text gives none, which shows every row.
    m_words = text.toCaseFolded().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m_keys.clear();
    for (const QString& word : std::as_const(m_words))
        m_keys.push_back(hasSurrogates(word) ? std::string() : SearchKeys::keyOf(word));
    // When narrowing, m_found is kept, so a row cleared by the last text stays cleared. From "ab
    // cd" to "ab cde", firstWord is 1 and only "cde" is searched, among the rows that held "cd".
    if (!narrowing)
        m_found.assign(size_t(m_list.rowCount()), 1);
    findWords(firstWord);
    // One layout change for the whole list: announcing each removed or inserted stretch of
    // rows costs the view far more than filtering them. The views keep their persistent
    // indexes when told of the change.
    emit layoutAboutToBeChanged();
    // The persistent indexes are mapped to list rows through the old m_shown, so this runs before
    // showFound rebuilds it.
    showFound(persistentListRows());
    // With no words every row is shown and m_found is not needed; emptying it also means the next
    // text starts from every row.
    if (m_words.isEmpty())
        forgetFound();
}

void MediaFilterModel::findWords(qsizetype firstWord)
{
    if (m_words.isEmpty())
        return;
    // The keys are built only when their count differs from m_found's (the list's row count here).
    // Any list change that clears them costs one build, at the next filter.
    if (m_searchKeys.size() != m_found.size())
        m_searchKeys.build(m_list.rows());
    for (qsizetype w = firstWord; w < m_words.size(); ++w) {
        // A keyed word narrows m_found in one pass over the keys. An unkeyed word is compared row
        // by row, skipping rows already cleared.
        if (!m_keys[size_t(w)].empty()) {
            m_searchKeys.narrow(m_keys[size_t(w)], m_found);
            continue;
        }
        for (size_t row = 0; row < m_found.size(); ++row)
            if (m_found[row] && !heldByFields(m_list.at(int(row)), m_words[w]))
                m_found[row] = 0;
    }
}

bool MediaFilterModel::matches(int listRow) const
{
    // Used for single rows as they arrive, so every word is checked from the first, not from a
    // narrowing point.
    const MediaRow row = m_list.at(listRow);
    const std::string key = SearchKeys::keyOfRow(row);
    for (qsizetype w = 0; w < m_words.size(); ++w) {
        const std::string& word = m_keys[size_t(w)];
        const bool held = word.empty() ? heldByFields(row, m_words[w])
                                       : std::string_view(key).find(word) != std::string_view::npos;
        if (!held)
            return false;
    }
    return true;
}

std::vector<int> MediaFilterModel::persistentListRows() const
{
    std::vector<int> rows;
    // index.row() is a shown position and m_shown must still be the layout the views know. An
    // index on a row past m_shown would be out of range.
    for (const QModelIndex& index : persistentIndexList())
        rows.push_back(m_shown[size_t(index.row())]);
    return rows;
}

void MediaFilterModel::showFound(const std::vector<int>& persistentListRows)
{
    const QModelIndexList before = persistentIndexList();
    // m_shown is rebuilt in ascending list order from m_found, which firstShownFrom's binary
    // search relies on.
    m_shown.clear();
    for (size_t row = 0; row < m_found.size(); ++row)
        if (m_found[row])
            m_shown.push_back(int(row));
    // With no words m_found may be empty or stale, so every list row is shown instead.
    if (m_words.isEmpty()) {
        m_shown.resize(size_t(m_list.rowCount()));
        for (size_t row = 0; row < m_shown.size(); ++row)
            m_shown[row] = int(row);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // persistentListRows runs parallel to before. A list row that is gone (-1) or now hidden
        // gives an invalid index, so a selection on it is dropped rather than moved.
        const int listRow = persistentListRows[size_t(i)];
        const int shown = listRow < 0 ? -1 : shownRow(listRow);
        after << (shown < 0 ? QModelIndex() : index(shown, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int MediaFilterModel::firstShownFrom(int listRow) const
{
    // lower_bound needs m_shown ascending. With m_shown {2,5,9}, list row 6 gives 2 and list row
    // 10 gives 3, the end.
    return int(std::lower_bound(m_shown.begin(), m_shown.end(), listRow) - m_shown.begin());
}

int MediaFilterModel::listRow(int shownRow) const
{
    return shownRow >= 0 && size_t(shownRow) < m_shown.size() ? m_shown[size_t(shownRow)] : -1;
}

int MediaFilterModel::shownRow(int listRow) const
{
    const int at = firstShownFrom(listRow);
    // With m_shown {2,5,9}, list row 5 gives 1, while row 6 lands on 9 and gives -1.
    return size_t(at) < m_shown.size() && m_shown[size_t(at)] == listRow ? at : -1;
}

int MediaFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int MediaFilterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.columnCount();
}

QVariant MediaFilterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_shown.size())
        return {};
    // The stripe comes from the shown position, not the list row, so colours keep alternating
    // however many rows are hidden between.
    if (role == Qt::BackgroundRole)
        return MediaListModel::StripeAt(index.row());
    // All other roles come from the list at the mapped row and the same column.
    return m_list.data(m_list.index(m_shown[size_t(index.row())], index.column()), role);
}

QVariant MediaFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_list.headerData(section, orientation, role);
}

Qt::ItemFlags MediaFilterModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void MediaFilterModel::listAboutToBeReset()
{
    beginResetModel();
}

void MediaFilterModel::listReset()
{
    forgetFound();
    // The loader's keys are taken only when their count fits the new rows. Otherwise they are
    // cleared and built again at the first filter that needs them.
    m_searchKeys = std::move(m_nextKeys);
    m_nextKeys.clear();
    if (m_searchKeys.size() != size_t(m_list.rowCount()))
        m_searchKeys.clear();
    m_found.assign(size_t(m_list.rowCount()), 1);
    findWords(0);
    // Inside the reset no layout change or persistent index mapping is needed; m_shown is simply
    // rebuilt from the new rows.
    m_shown.clear();
    for (size_t row = 0; row < m_found.size(); ++row)
        if (m_found[row])
            m_shown.push_back(int(row));
    if (m_words.isEmpty())
        forgetFound();
    endResetModel();
}

void MediaFilterModel::listLayoutAboutToChange()
{
    // The list keeps its own persistent indexes on their rows while it sorts: ours ride on them.
    emit layoutAboutToBeChanged();
    // rowsSorted sets this flag when the list reports the order it applied. Without it the keys
    // cannot follow the sort.
    m_keysSorted = false;
    m_sorting.clear();
    for (const QModelIndex& index : persistentIndexList())
        m_sorting << QPersistentModelIndex(m_list.index(m_shown[size_t(index.row())], 0));
}

void MediaFilterModel::listRowsSorted(const std::vector<int>& order)
{
    m_searchKeys.moveRows(order);
    m_keysSorted = true;
}

void MediaFilterModel::listLayoutChanged()
{
    // A layout change with no reported order leaves the keys out of line with the rows.
    if (!m_keysSorted)
        m_searchKeys.clear();
    std::vector<int> rows;
    rows.reserve(size_t(m_sorting.size()));
    for (const QPersistentModelIndex& index : std::as_const(m_sorting))
        rows.push_back(index.isValid() ? index.row() : -1);
    m_sorting.clear();
    // Every list position may have moved, so the filter runs again over all rows. showFound then
    // closes the layout change opened in listLayoutAboutToChange.
    forgetFound();
    m_found.assign(size_t(m_list.rowCount()), 1);
    findWords(0);
    showFound(rows);
}

void MediaFilterModel::listRowsInserted(const QModelIndex&, int first, int last)
{
    const int count = last - first + 1;
    const int at = firstShownFrom(first);
    // Shown rows at or after first move down by count, keeping m_shown ascending. With m_shown
    // {1,4,7} and two rows inserted at 4, at is 1 and m_shown becomes {1,6,9}; a matching new row
    // 4 then goes in at 1, giving {1,4,6,9}.
    for (size_t i = size_t(at); i < m_shown.size(); ++i)
        m_shown[i] += count;
    std::vector<int> added;
    for (int row = first; row <= last; ++row)
        if (m_words.isEmpty() || matches(row))
            added.push_back(row);
    // A row added since the text changed is looked at afresh at the next change.
    if (!m_found.empty())
        m_found.insert(m_found.begin() + first, size_t(count), 0);
    // Rows added at the end (a download landing) get their keys; others leave the keys to be
    // laid out afresh.
    if (!m_searchKeys.empty() && size_t(first) == m_searchKeys.size()) {
        for (int row = first; row <= last; ++row)
            m_searchKeys.add(m_list.rows().titleBytes(size_t(row)), m_list.rows().artistBytes(size_t(row)),
                             m_list.rows().albumBytes(size_t(row)));
    } else {
        m_searchKeys.clear();
    }
    if (added.empty())
        return;
    // Only the inserted rows that match are announced, at the shown position where they fall.
    beginInsertRows({}, at, at + int(added.size()) - 1);
    m_shown.insert(m_shown.begin() + at, added.begin(), added.end());
    endInsertRows();
    // Stripes follow the shown positions.
    if (size_t(at) + added.size() < m_shown.size())
        emit dataChanged(index(at + int(added.size()), 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole});
}

void MediaFilterModel::listRowsAboutToBeRemoved(const QModelIndex&, int first, int last)
{
    // from and to bound the shown positions of list rows first..last. When none of them is shown,
    // no removal is announced and m_removing stays false, so listRowsRemoved announces no end.
    const int from = firstShownFrom(first);
    const int to = firstShownFrom(last + 1);
    m_removing = from < to;
    if (m_removing)
        beginRemoveRows({}, from, to - 1);
}

void MediaFilterModel::listRowsRemoved(const QModelIndex&, int first, int last)
{
    const int count = last - first + 1;
    const int from = firstShownFrom(first);
    const int to = firstShownFrom(last + 1);
    // When nothing was shown, from equals to and the erase is empty. The shift of later rows by
    // count is still needed.
    m_shown.erase(m_shown.begin() + from, m_shown.begin() + to);
    for (size_t i = size_t(from); i < m_shown.size(); ++i)
        m_shown[i] -= count;
    forgetFound();
    // Positions after the removed rows have moved, so the found flags and keys no longer line up.
    m_searchKeys.clear();
    if (!m_removing)
        return;
    m_removing = false;
    endRemoveRows();
    if (size_t(from) < m_shown.size())
        emit dataChanged(index(from, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void MediaFilterModel::listDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles)
{
    // The filter is not run again for a changed row: it stays shown until the text changes.
    forgetFound();
    // A repaint of the stripes changes no text.
    if (roles != QList<int>{Qt::BackgroundRole})
        m_searchKeys.clear();
    // The changed list range is mapped to the shown positions between its ends; hidden rows within
    // it are simply not in that span.
    const int from = firstShownFrom(topLeft.row());
    const int to = firstShownFrom(bottomRight.row() + 1);
    if (from < to)
        emit dataChanged(index(from, topLeft.column()), index(to - 1, bottomRight.column()), roles);
}
