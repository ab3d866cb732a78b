// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shortcutkeys.h"

#include "downloads/fradownloads.h"
#include "library/framedia.h"
#include "library/playerbar.h"
#include "platform/viewcommands.h"

#include <QAction>
#include <QTableView>

ShortcutKeys::ShortcutKeys(QWidget& window, TfraMedia* fraMedia1, TfraDownloads* fraDownloads1,
                           const std::function<void()>& find)
    : QObject(&window)
{
    add(&window, {QKeySequence(Qt::CTRL | Qt::Key_F)}, Qt::WindowShortcut, find);
    // Text boxes inside the view keep their keys: a shortcut never takes a typed blank. Space
    // pauses what plays, goes on with what is paused, and with nothing playing plays the
    // selected songs; Enter plays the selected songs at once.
    add(fraMedia1, {QKeySequence(Qt::Key_Space)}, Qt::WidgetWithChildrenShortcut,
        [fraMedia1] { fraMedia1->wmpPlayer->TogglePlayPause(); });
    add(fraMedia1->lvwMedia, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, Qt::WidgetShortcut,
        [fraMedia1] { fraMedia1->PlaySelection(); });
    add(fraMedia1->lvwMedia, {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut,
        [fraMedia1] { fraMedia1->ToolCommand(commandNumber(MediaCommand::Delete)); });
    add(fraDownloads1->lvwDownloads, {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut,
        [fraDownloads1] { fraDownloads1->CancelDownloads(true); });
}

void ShortcutKeys::add(QWidget* owner, const QList<QKeySequence>& keys, Qt::ShortcutContext context,
                       const std::function<void()>& run)
{
    auto* action = new QAction(owner);
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    owner->addAction(action);
    connect(action, &QAction::triggered, this, run);
}
