// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shortcutkeys.h"

#include "downloads/fradownloads.h"
#include "platform/shortcutkey.h"

#include <QTableView>

ShortcutKeys::ShortcutKeys(QWidget& window, TfraDownloads* fraDownloads1, const std::function<void()>& find)
    : QObject(&window)
{
    AddShortcutKey(&window, {QKeySequence(Qt::CTRL | Qt::Key_F)}, Qt::WindowShortcut, this, find);
    AddShortcutKey(fraDownloads1->lvwDownloads, {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut, this,
                   [fraDownloads1] { fraDownloads1->CancelDownloads(true); });
}
