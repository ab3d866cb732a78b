// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/themecolours.h"

#include <algorithm>
#include <cmath>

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

double Contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a) + 0.05, y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

QColor FocusFrame(const QPalette& palette)
{
    constexpr double kVisible = 3.0;
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    const QColor away = IsDark(palette) ? QColor(Qt::white) : QColor(Qt::black);
    QColor frame = palette.color(QPalette::Highlight);
    // Towards white or black in small steps, so the theme's hue stays as long as it can.
    for (int step = 0; step < 10 && std::min(Contrast(frame, window), Contrast(frame, base)) < kVisible; ++step)
        frame = blend(frame, away, 0.2);
    return frame;
}

} // namespace ThemeColours
