// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/layoutmemory.h"

#include "platform/columnlayout.h"
#include "settings/settingsfile.h"

#include <QTableView>
#include <QWidget>

namespace {

// The window's geometry is kept under a single key shared by every list.
const QString kWindow = QStringLiteral("Layout/Window");

// Keys are built from the list's object name, as "Layout/<name>/Columns". Two lists with the same
// object name would overwrite each other's layout.
QString columnsKey(const ColumnLayout& columns, const char* what)
{
    return QStringLiteral("Layout/") + columns.list()->objectName() + QLatin1Char('/') + QLatin1String(what);
}

} // namespace

LayoutMemory::LayoutMemory(QString productKey) : m_productKey(std::move(productKey)) {}

bool LayoutMemory::RestoreWindow(QWidget& window) const
{
    // Without a settings file, or with no stored geometry that restoreGeometry accepts, the result
    // is false.
    const auto settings = OpenSettingsFile(m_productKey);
    return settings && window.restoreGeometry(settings->value(kWindow).toByteArray());
}

void LayoutMemory::RestoreColumns(ColumnLayout& columns) const
{
    const auto settings = OpenSettingsFile(m_productKey);
    if (!settings)
        return;
    // A list that gained or lost columns since keeps its own layout rather than a shifted one.
    if (settings->value(columnsKey(columns, "Columns")).toInt() != columns.list()->model()->columnCount())
        return;
    // The sized columns are kept as numbers apart by blanks.
    QList<int> sized;
    const QString text = settings->value(columnsKey(columns, "Sized")).toString();
    // An entry that is not a number reads as column 0.
    for (const QString& column : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        sized << column.toInt();
    // The header state and the sized columns are restored together, in one call.
    columns.Restore(settings->value(columnsKey(columns, "Header")).toByteArray(), sized);
}

void LayoutMemory::SaveWindow(const QWidget& window) const
{
    if (const auto settings = OpenSettingsFile(m_productKey))
        settings->setValue(kWindow, window.saveGeometry());
}

void LayoutMemory::SaveColumns(const ColumnLayout& columns) const
{
    const auto settings = OpenSettingsFile(m_productKey);
    if (!settings)
        return;
    QStringList sized;
    for (int column : columns.SizedColumns())
        sized << QString::number(column);
    // The column count is stored alongside the layout so that RestoreColumns can reject a layout
    // saved for a different set of columns.
    settings->setValue(columnsKey(columns, "Columns"), columns.list()->model()->columnCount());
    settings->setValue(columnsKey(columns, "Header"), columns.HeaderState());
    settings->setValue(columnsKey(columns, "Sized"), sized.join(QLatin1Char(' ')));
}
