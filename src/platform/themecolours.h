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
// The frame around the control that has the keyboard's focus: the theme's highlight, made lighter
// (dark themes) or darker (light ones) until it stands out at 3:1 from windows and lists.
QColor FocusFrame(const QPalette& palette);
// The contrast of two colours as readability guidelines measure it, from 1 to 21.
double Contrast(const QColor& a, const QColor& b);

} // namespace ThemeColours
