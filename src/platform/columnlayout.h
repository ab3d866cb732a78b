// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

class QAbstractItemView;
class QMenu;
class QTableView;

// The columns of one list: each column fits its heading and its contents, never narrower than
// the width it had when the layout was made, until the user sizes it by hand; from then on it
// keeps the user's width. The heading's context menu shows and hides columns. The layout can be
// saved and put back, so widths, order and hidden columns outlast the program.
class ColumnLayout final : public QObject {
    Q_OBJECT
public:
    explicit ColumnLayout(QTableView* list);

    // Fits the columns the user has not sized to their heading and to the rows they show.
    void Fit();
    bool SizedByUser(int column) const { return m_sized.contains(column); }
    // The width a column's cells ask for, over the rows the fitting measures.
    static int ContentsWidth(const QAbstractItemView* list, int column);

    // The heading's state (widths, order, hidden columns) and the columns the user sized.
    QByteArray HeaderState() const;
    QList<int> SizedColumns() const;
    // Puts a saved layout back; a state the heading cannot read is passed over.
    void Restore(const QByteArray& headerState, const QList<int>& sizedColumns);

    // The heading's context menu: one item a named column, ticked while it shows.
    QMenu* HeaderMenu();

    QTableView* list() const { return m_list; }

private:
    void sectionResized(int column, int oldSize, int newSize);
    void setHidden(int column, bool hidden);

    QTableView* m_list;
    QList<int> m_least;
    QSet<int> m_sized;
    // Set while the layout itself changes widths, which are not the user's.
    bool m_adjusting = false;
    QTimer m_fitLater;
    QMenu* m_menu = nullptr;
};
