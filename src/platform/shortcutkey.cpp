// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shortcutkey.h"

#include <QAction>
#include <QWidget>

QAction* AddShortcutKey(QWidget* owner, const QList<QKeySequence>& keys, Qt::ShortcutContext context,
                        const QObject* receiver, const std::function<void()>& run)
{
    auto* action = new QAction(owner);
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    owner->addAction(action);
    QObject::connect(action, &QAction::triggered, receiver, run);
    return action;
}
