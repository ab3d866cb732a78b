// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/columnlayout.h"

#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTableView>
#include <algorithm>

namespace {

// Rows arrive in bursts (a scan, a search): the columns are fitted once a burst settles, at most
// a few times a second.
constexpr int kFitMilliseconds = 250;
// A fitted column takes at most this many average characters; longer texts are cut as before.
constexpr int kWidestCharacters = 60;
// How many rows the fitting measures, so a long list costs no more than a screenful or so.
constexpr int kMeasuredRows = 300;

} // namespace

ColumnLayout::ColumnLayout(QTableView* list) : QObject(list), m_list(list)
{
    QHeaderView* header = m_list->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        m_least << header->sectionSize(column);
    header->setResizeContentsPrecision(kMeasuredRows);
    connect(header, &QHeaderView::sectionResized, this, &ColumnLayout::sectionResized);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& at) { HeaderMenu()->popup(header->mapToGlobal(at)); });

    m_fitLater.setSingleShot(true);
    m_fitLater.setInterval(kFitMilliseconds);
    connect(&m_fitLater, &QTimer::timeout, this, &ColumnLayout::Fit);
    const auto fitSoon = [this] {
        if (!m_fitLater.isActive())
            m_fitLater.start();
    };
    QAbstractItemModel* model = m_list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, fitSoon);
    connect(model, &QAbstractItemModel::modelReset, this, fitSoon);
    connect(model, &QAbstractItemModel::dataChanged, this, fitSoon);
    connect(model, &QAbstractItemModel::layoutChanged, this, fitSoon);
    Fit();
}

void ColumnLayout::Fit()
{
    m_fitLater.stop();
    QHeaderView* header = m_list->horizontalHeader();
    const int widest = m_list->fontMetrics().averageCharWidth() * kWidestCharacters;
    const QScopedValueRollback adjusting(m_adjusting, true);
    for (int column = 0; column < header->count() && column < m_least.size(); ++column) {
        if (m_sized.contains(column) || header->isSectionHidden(column))
            continue;
        const int contents = std::max(header->sectionSizeHint(column), ContentsWidth(m_list, column));
        header->resizeSection(column,
                              std::clamp(contents, m_least[column], std::max(m_least[column], widest)));
    }
}

void ColumnLayout::sectionResized(int column, int oldSize, int newSize)
{
    // Hiding and showing a column resize it to and from 0: that is not a width chosen.
    if (m_adjusting || oldSize == 0 || newSize == 0 || m_list->horizontalHeader()->isSectionHidden(column))
        return;
    m_sized.insert(column);
}

int ColumnLayout::ContentsWidth(const QAbstractItemView* list, int column)
{
    return list->sizeHintForColumn(column);
}

QByteArray ColumnLayout::HeaderState() const
{
    return m_list->horizontalHeader()->saveState();
}

QList<int> ColumnLayout::SizedColumns() const
{
    QList<int> columns(m_sized.begin(), m_sized.end());
    std::sort(columns.begin(), columns.end());
    return columns;
}

void ColumnLayout::Restore(const QByteArray& headerState, const QList<int>& sizedColumns)
{
    QHeaderView* header = m_list->horizontalHeader();
    {
        const QScopedValueRollback adjusting(m_adjusting, true);
        if (headerState.isEmpty() || !header->restoreState(headerState))
            return;
    }
    m_sized.clear();
    for (int column : sizedColumns)
        if (column >= 0 && column < header->count())
            m_sized.insert(column);
    Fit();
}

QMenu* ColumnLayout::HeaderMenu()
{
    if (!m_menu)
        m_menu = new QMenu(m_list);
    m_menu->clear();
    const QHeaderView* header = m_list->horizontalHeader();
    const int shown = header->count() - header->hiddenSectionCount();
    for (int column = 0; column < header->count(); ++column) {
        const QString caption = m_list->model()->headerData(column, Qt::Horizontal).toString();
        if (caption.isEmpty())
            continue;
        QAction* item = m_menu->addAction(caption);
        item->setCheckable(true);
        item->setChecked(!header->isSectionHidden(column));
        // The last column shown stays: a list without columns could not get them back.
        item->setEnabled(header->isSectionHidden(column) || shown > 1);
        connect(item, &QAction::toggled, this, [this, column](bool on) { setHidden(column, !on); });
    }
    return m_menu;
}

void ColumnLayout::setHidden(int column, bool hidden)
{
    m_list->horizontalHeader()->setSectionHidden(column, hidden);
    if (!hidden)
        Fit();
}
