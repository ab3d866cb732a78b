// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QWidget;

// The window's own key without a menu item: Ctrl+F to search. The views keep their own keys
// (the Music view's Space, Enter and Delete, the Downloads list's Delete).
class ShortcutKeys final : public QObject {
    Q_OBJECT
public:
    ShortcutKeys(QWidget& window, const std::function<void()>& find);
};
