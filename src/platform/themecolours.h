// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

// The program's own colours, fitted to the desktop's theme: its usual light colours where the
// theme is light, colours from the theme's palette where it is dark, so the theme's own text
// stays readable on them.
namespace ThemeColours {

// Dark when the lists' text is lighter than their background.
bool IsDark(const QPalette& palette);
// The background of every second list row.
QColor ListStripe(const QPalette& palette);
// The search view's coloured strip and the entry panel inside it.
QColor SearchStrip(const QPalette& palette);
QColor SearchPanel(const QPalette& palette);

} // namespace ThemeColours
