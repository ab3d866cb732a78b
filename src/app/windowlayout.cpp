// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowlayout.h"

#include "app/layoutmemory.h"
#include "platform/columnlayout.h"

#include <QScreen>
#include <QTableView>

WindowLayout::WindowLayout(QWidget& window, QString productKey, const QList<QTableView*>& lists)
    : m_window(window), m_productKey(std::move(productKey))
{
    const LayoutMemory memory(m_productKey);
    // Every list's columns are restored before the window, because the early return below skips
    // everything after it.
    for (QTableView* list : lists) {
        auto* columns = new ColumnLayout(list);
        memory.RestoreColumns(*columns);
        m_columns << columns;
    }
    // A stored window place wins; only a window with none falls through to centring.
    if (memory.RestoreWindow(m_window))
        return;
    if (const QScreen* screen = m_window.screen())
        m_window.move(screen->availableGeometry().center() - m_window.rect().center());
}

void WindowLayout::Save() const
{
    const LayoutMemory memory(m_productKey);
    memory.SaveWindow(m_window);
    for (const ColumnLayout* columns : m_columns)
        memory.SaveColumns(*columns);
}

ColumnLayout* WindowLayout::Columns(const QTableView* list) const
{
    // A linear search by list pointer; a list not given to the constructor yields null.
    for (ColumnLayout* columns : m_columns)
        if (columns->list() == list)
            return columns;
    return nullptr;
}
