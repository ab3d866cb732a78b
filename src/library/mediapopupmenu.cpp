// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mediapopupmenu.h"

namespace {

// One of the menu's command items: the command it sends, its untranslated caption, and whether a
// separator goes before it.
struct Item {
    MediaCommand command;
    const char* caption;
    // A separator goes before the item, setting apart what plays, what changes a file and
    // what looks at the folder.
    bool apart;
};

// The array order is the menu order. The separators make the groups Play | Rename, Edit Details |
// Delete | Locate, Refresh.
constexpr Item kItems[] = {
    {MediaCommand::PlayOrStop, QT_TRANSLATE_NOOP("MediaPopupMenu", "Play"), false},
    {MediaCommand::Rename, QT_TRANSLATE_NOOP("MediaPopupMenu", "Rename..."), true},
    {MediaCommand::EditDetails, QT_TRANSLATE_NOOP("MediaPopupMenu", "Edit Details..."), false},
    {MediaCommand::Delete, QT_TRANSLATE_NOOP("MediaPopupMenu", "Delete"), true},
    {MediaCommand::Locate, QT_TRANSLATE_NOOP("MediaPopupMenu", "Locate..."), true},
    {MediaCommand::Refresh, QT_TRANSLATE_NOOP("MediaPopupMenu", "Refresh"), false},
};

} // namespace

MediaPopupMenu::MediaPopupMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("popMedia"));
    for (const Item& item : kItems) {
        if (item.apart)
            addSeparator();
        // The captions were marked under the "MediaPopupMenu" context, so tr() looks them up under
        // the class's own context.
        QAction* action = addAction(tr(item.caption));
        // The command is captured by value, so each action sends its own command.
        connect(action, &QAction::triggered, this, [this, command = item.command] { emit Command(command); });
        // Enable looks up each action here by its command.
        m_items[item.command] = action;
    }
    addSeparator();
    mnuPopMediaCopyMagnet = addAction(tr("Copy Magnet Link"));
    mnuPopMediaCopyMagnet->setObjectName(QStringLiteral("mnuPopMediaCopyMagnet"));
    connect(mnuPopMediaCopyMagnet, &QAction::triggered, this, &MediaPopupMenu::CopyMagnetLinks);
}

void MediaPopupMenu::Enable(qsizetype selected, bool hashed)
{
    // Play and Delete need at least one selected file, and Rename and Edit Details need exactly
    // one. Locate and Refresh are never disabled here. The magnet item follows hashed alone,
    // whatever the count.
    m_items[MediaCommand::PlayOrStop]->setEnabled(selected >= 1);
    m_items[MediaCommand::Delete]->setEnabled(selected >= 1);
    m_items[MediaCommand::Rename]->setEnabled(selected == 1);
    m_items[MediaCommand::EditDetails]->setEnabled(selected == 1);
    mnuPopMediaCopyMagnet->setEnabled(hashed);
}
