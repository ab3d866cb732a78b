// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/stardelegate.h"

#include "platform/artwork.h"
#include "search/resultsmodel.h"

#include <QPainter>

StarDelegate::StarDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    for (int i = 0; i < 5; ++i)
        m_pictures[i] = Artwork::stars(i + 1);
    m_oneHost = Artwork::stars(1, true);
}

void StarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    // Background (stripe or selection) as any cell, then the picture at the cell's top left.
    QStyledItemDelegate::paint(painter, option, QModelIndex());
    const QVariant background = index.data(Qt::BackgroundRole);
    const bool selected = option.state & QStyle::State_Selected;
    if (!selected && background.isValid())
        painter->fillRect(option.rect, background.value<QColor>());
    else if (selected)
        painter->fillRect(option.rect, option.palette.highlight());
    const int picture = index.data(Qt::UserRole).toInt();
    painter->save();
    if (selected)
        painter->setOpacity(0.75);
    painter->drawPixmap(option.rect.topLeft(), picture == ResultsModel::OneHostPicture
                                                   ? m_oneHost
                                                   : m_pictures[std::clamp(picture, 0, 4)]);
    painter->restore();
}
