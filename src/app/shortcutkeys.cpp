// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shortcutkeys.h"

#include "platform/shortcutkey.h"

ShortcutKeys::ShortcutKeys(QWidget& window, const std::function<void()>& find) : QObject(&window)
{
    AddShortcutKey(&window, {QKeySequence(Qt::CTRL | Qt::Key_F)}, Qt::WindowShortcut, this, find);
}
