// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// The desktop's style, with a clear frame around the control that has the keyboard's focus: two
// pixels in a colour that stands out from the theme's windows and lists, light or dark
// (ThemeColours::FocusFrame). Buttons, boxes, sliders and the current cell of a list get it.
class FocusFrameStyle final : public QProxyStyle {
    Q_OBJECT
public:
    FocusFrameStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    static void drawFocusFrame(const QStyleOption& option, QPainter& painter);
};
