// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class TfraDownloads;
class QWidget;

// The window's keys without a menu item: Ctrl+F to search, Delete on the selection of the
// Downloads list. The Music view keeps its own keys.
class ShortcutKeys final : public QObject {
    Q_OBJECT
public:
    ShortcutKeys(QWidget& window, TfraDownloads* fraDownloads1, const std::function<void()>& find);
};
