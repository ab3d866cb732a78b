// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/viewcommands.h"

#include <QMenu>
#include <map>

// The Music list's context menu: the view's commands on the selected files, and their magnet
// links.
class MediaPopupMenu final : public QMenu {
    Q_OBJECT
public:
    explicit MediaPopupMenu(QWidget* parent);

    // Enables what fits so many selected files, and the links when every one is hashed.
    void Enable(qsizetype selected, bool hashed);

signals:
    void Command(MediaCommand command);
    void CopyMagnetLinks();

private:
    std::map<MediaCommand, QAction*> m_items;
    QAction* mnuPopMediaCopyMagnet;
};
