// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/medialistmodel.h"

#include <QStringList>

// The titles of the library list's rows, in its order.
inline QStringList titles(const MediaListModel& model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.at(row).title;
    return shown;
}
