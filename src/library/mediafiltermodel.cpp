#include "library/mediafiltermodel.h"

#include "library/medialistmodel.h"

MediaFilterModel::MediaFilterModel(MediaListModel& list, QObject* parent)
    : QSortFilterProxyModel(parent), m_list(list)
{
    setSourceModel(&list);
    // The list sorts itself on heading clicks; the filter only hides rows.
    setDynamicSortFilter(false);
}

void MediaFilterModel::setFilterText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // One layout change for the whole list: announcing each removed or inserted stretch of
    // rows costs the view far more than filtering them.
    invalidate();
}

bool MediaFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (m_words.isEmpty())
        return true;
    const MediaRow& row = m_list.at(sourceRow);
    for (const QString& word : m_words)
        if (!row.title.contains(word, Qt::CaseInsensitive) &&
            !row.artist.contains(word, Qt::CaseInsensitive) && !row.album.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}

QVariant MediaFilterModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole)
        return MediaListModel::StripeAt(index.row());
    return QSortFilterProxyModel::data(index, role);
}

int MediaFilterModel::listRow(int shownRow) const
{
    return mapToSource(index(shownRow, 0)).row();
}

int MediaFilterModel::shownRow(int listRow) const
{
    return mapFromSource(m_list.index(listRow, 0)).row();
}
