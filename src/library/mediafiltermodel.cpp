#include "library/mediafiltermodel.h"

#include "library/medialistmodel.h"

namespace {

char16_t folded(char16_t code)
{
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? char16_t(code + ('a' - 'A')) : code;
    return QChar::toCaseFolded(code);
}

// Whether text holds word, a case-folded text, in any letter case: the comparison Qt's
// case-insensitive search makes, without its cost per call. Letters outside the basic plane
// are left to Qt.
bool holds(const QString& text, const QString& word)
{
    const qsizetype length = word.size();
    const char16_t* w = reinterpret_cast<const char16_t*>(word.constData());
    const char16_t* t = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype at = 0; at + length <= text.size(); ++at) {
        qsizetype i = 0;
        while (i < length && folded(t[at + i]) == w[i])
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

bool hasSurrogates(const QString& text)
{
    for (QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

} // namespace

MediaFilterModel::MediaFilterModel(MediaListModel& list, QObject* parent)
    : QSortFilterProxyModel(parent), m_list(list)
{
    setSourceModel(&list);
    // The list sorts itself on heading clicks; the filter only hides rows.
    setDynamicSortFilter(false);
    connect(&list, &QAbstractItemModel::modelReset, this, &MediaFilterModel::forgetFound);
    connect(&list, &QAbstractItemModel::layoutChanged, this, &MediaFilterModel::forgetFound);
    connect(&list, &QAbstractItemModel::rowsRemoved, this, &MediaFilterModel::forgetFound);
    connect(&list, &QAbstractItemModel::rowsMoved, this, &MediaFilterModel::forgetFound);
    connect(&list, &QAbstractItemModel::dataChanged, this, &MediaFilterModel::forgetFound);
}

void MediaFilterModel::setFilterText(const QString& text)
{
    if (text == m_text)
        return;
    // Text added at the end keeps every earlier word, or lengthens the last one.
    m_narrowing =
        !m_words.isEmpty() && text.startsWith(m_text) && m_found.size() == size_t(m_list.rowCount());
    if (!m_narrowing)
        m_found.assign(size_t(m_list.rowCount()), true);
    m_text = text;
    m_words = text.toCaseFolded().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // One layout change for the whole list: announcing each removed or inserted stretch of
    // rows costs the view far more than filtering them.
    invalidate();
}

bool MediaFilterModel::matches(int listRow) const
{
    const MediaRow& row = m_list.at(listRow);
    for (const QString& word : m_words) {
        if (hasSurrogates(word)) {
            if (!row.title.contains(word, Qt::CaseInsensitive) &&
                !row.artist.contains(word, Qt::CaseInsensitive) &&
                !row.album.contains(word, Qt::CaseInsensitive))
                return false;
        } else if (!holds(row.title, word) && !holds(row.artist, word) && !holds(row.album, word)) {
            return false;
        }
    }
    return true;
}

bool MediaFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (m_words.isEmpty())
        return true;
    const size_t row = size_t(sourceRow);
    if (row >= m_found.size())
        return matches(sourceRow); // a row added since: the next change looks at it afresh
    if (m_narrowing && !m_found[row])
        return false;
    m_found[row] = matches(sourceRow);
    return m_found[row];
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
