// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QMenu>

// Adds a command to a context menu under the name tests and the menu's users find it by, and
// runs action (a receiver's slot or a functor) when it is chosen.
template <typename Receiver, typename Action>
QAction* AddMenuCommand(QMenu* menu, const QString& caption, const char* name, Receiver* receiver,
                        Action action)
{
    QAction* added = menu->addAction(caption);
    added->setObjectName(QString::fromLatin1(name));
    QObject::connect(added, &QAction::triggered, receiver, action);
    return added;
}
