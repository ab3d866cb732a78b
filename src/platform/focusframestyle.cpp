// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/focusframestyle.h"

#include "platform/themecolours.h"

#include <QPainter>
#include <QStyleOption>

namespace {

bool focused(const QStyleOption* option)
{
    return option && (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_Enabled);
}

} // namespace

FocusFrameStyle::FocusFrameStyle() = default;

void FocusFrameStyle::drawFocusFrame(const QStyleOption& option, QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ThemeColours::FocusFrame(option.palette), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    painter.restore();
}

void FocusFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    // The style's own faint focus mark gives way to the frame.
    if (element == PE_FrameFocusRect) {
        if (option)
            drawFocusFrame(*option, *painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_PanelLineEdit && focused(option))
        drawFocusFrame(*option, *painter);
}

void FocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && focused(option))
        drawFocusFrame(*option, *painter);
}

void FocusFrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                         QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if ((control == CC_ComboBox || control == CC_SpinBox || control == CC_Slider || control == CC_ToolButton) &&
        focused(option))
        drawFocusFrame(*option, *painter);
}
