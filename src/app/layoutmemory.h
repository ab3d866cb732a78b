// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class ColumnLayout;
class QWidget;

// Keeps the main window's size and place and its lists' columns in the settings file between
// runs. Each list is known by its object name.
class LayoutMemory final {
public:
    // productKey names the settings file, as for the options.
    explicit LayoutMemory(QString productKey);

    // Puts the window back where it was left; false when nothing was kept, so the caller places
    // it.
    bool RestoreWindow(QWidget& window) const;
    void RestoreColumns(ColumnLayout& columns) const;
    void SaveWindow(const QWidget& window) const;
    void SaveColumns(const ColumnLayout& columns) const;

private:
    QString m_productKey;
};
