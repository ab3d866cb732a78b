// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/themecolours.h"

namespace {

const QColor kStripe(238, 250, 255);
const QColor kStrip(127, 159, 226);
const QColor kPanel(214, 223, 247);

// part of b over a.
QColor blend(const QColor& a, const QColor& b, double part)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * part),
                            float(a.greenF() + (b.greenF() - a.greenF()) * part),
                            float(a.blueF() + (b.blueF() - a.blueF()) * part));
}

} // namespace

namespace ThemeColours {

bool IsDark(const QPalette& palette)
{
    return palette.color(QPalette::Base).lightness() < palette.color(QPalette::Text).lightness();
}

QColor ListStripe(const QPalette& palette)
{
    return IsDark(palette) ? palette.color(QPalette::AlternateBase) : kStripe;
}

QColor SearchStrip(const QPalette& palette)
{
    // A dim shade of the program's own blue, as dark as the theme's window.
    return IsDark(palette) ? blend(palette.color(QPalette::Window), kStrip, 0.3) : kStrip;
}

QColor SearchPanel(const QPalette& palette)
{
    return IsDark(palette) ? blend(palette.color(QPalette::AlternateBase), kStrip, 0.12) : kPanel;
}

} // namespace ThemeColours
