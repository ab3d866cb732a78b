// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/columnheading.h"

QVariant ColumnHeading(int role, const QString& caption, const QString& description, const QString& nameless)
{
    switch (role) {
    case Qt::DisplayRole:
        return caption;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return description;
    case Qt::AccessibleTextRole:
        return caption.isEmpty() && !nameless.isEmpty() ? QVariant(nameless) : QVariant();
    default:
        return {};
    }
}
