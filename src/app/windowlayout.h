// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

class ColumnLayout;
class QTableView;
class QWidget;

// The window's size and place and its lists' columns, as they were left at the last run. The
// lists fit their columns to what they show until the user sizes them.
class WindowLayout final {
public:
    // Restores the columns of lists and the window; a window seen for the first time is
    // centred on its screen.
    WindowLayout(QWidget& window, QString productKey, const QList<QTableView*>& lists);

    void Save() const;
    // The columns of one of the lists, or null.
    ColumnLayout* Columns(const QTableView* list) const;

private:
    QWidget& m_window;
    QString m_productKey;
    // Owned by their lists.
    QList<ColumnLayout*> m_columns;
};
