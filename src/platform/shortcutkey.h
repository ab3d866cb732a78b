// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <functional>

class QAction;
class QObject;
class QWidget;

// A key without a menu item: an action of the owner widget that answers the keys in the given
// context and runs `run` for as long as the receiver lives.
QAction* AddShortcutKey(QWidget* owner, const QList<QKeySequence>& keys, Qt::ShortcutContext context,
                        const QObject* receiver, const std::function<void()>& run);
