// SPDX-License-Identifier: GPL-3.0-or-later
#include "downloads/progressdelegate.h"

#include <QPainter>
#include <cmath>

// Keeps a reference to the flag, not a copy, so each paint reads its value at that moment; the
// bool must outlive the delegate.
ProgressDelegate::ProgressDelegate(const bool& listHasFocus, QObject* parent)
    : QStyledItemDelegate(parent), m_listHasFocus(listHasFocus)
{
}

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const QPalette& palette = option.palette;
    // A selected row shows its selection around the bar; the bar itself keeps its colours, so
    // the progress stays readable in the selection.
    QColor background = palette.color(QPalette::Base);
    if (option.state & QStyle::State_Selected)
        background = palette.color(m_listHasFocus ? QPalette::Highlight : QPalette::Button);
    const QColor face = palette.color(QPalette::Button);
    const QColor frame = palette.color(QPalette::WindowText);
    const QColor fill(128, 128, 128);
    painter->save();
    painter->fillRect(option.rect, background);
    // The frame sits 1 px in from the cell's sides and 2 px from its top and bottom. The bar sits
    // 2 px further inside the frame.
    const QRect inner = option.rect.adjusted(1, 2, -1, -2);
    painter->fillRect(inner, face);
    painter->setPen(frame);
    // A stroked QRect covers its size plus the pen width, so shrinking it by one pixel keeps the 1
    // px frame inside inner.
    painter->drawRect(inner.adjusted(0, 0, -1, -1));
    QRect bar = inner.adjusted(2, 2, -2, -2);
    // Progress comes from Qt::UserRole as a percentage. It is clamped, so 150 draws a full bar and
    // -5 draws none.
    const int progress = std::clamp(index.data(Qt::UserRole).toInt(), 0, 100);
    // For example, a bar 96 px wide at 37% gives 96 / 100 × 37 = 35.52, which rounds to 36 px.
    bar.setWidth(int(std::nearbyint(bar.width() / 100.0 * progress)));
    // At 0%, or in a bar too narrow to round up to a pixel, the fill is skipped.
    if (bar.width() > 0)
        painter->fillRect(bar, fill);
    painter->restore();
}
