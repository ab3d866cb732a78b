// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

// The texts of a list's column heading, by role: the caption shown, what the column holds (its
// tool tip, and what screen readers describe it as), and for a column without a caption the
// name read out instead.
QVariant ColumnHeading(int role, const QString& caption, const QString& description,
                       const QString& nameless = QString());
