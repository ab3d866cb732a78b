// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/resultsmodel.h"

#include "common/columnheading.h"
#include "common/formatting.h"
#include "common/textcompare.h"
#include "platform/themecolours.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

// Serves the search results' rows to the list views. data answers each role per row and column: it
// greys rows that have a hiddenAs reason and shows "Spam" as their status. headerData gives each
// column a caption and a description. The setters change one field of a row by its index and
// announce only the cells that show that field; find turns a result's ids into that index, and the
// row given to a setter must be in range. Sorting keeps a signed state, +/-(column + 1):
// columnClicked picks or flips the direction, and sortBy hands compare to sortRows.
int ResultsModel::availabilityPicture(int32_t hosts)
{
    // One host alone shows a hollow star, so it is told from two to four.
    if (hosts <= 1)
        return OneHostPicture;
    // The thresholds run from the top down, so the first one met wins. For example, 30 hosts fail
    // 50 and pass 20, giving picture 3, while 2 to 4 hosts pass none and give 0.
    if (hosts >= 50)
        return 4;
    if (hosts >= 20)
        return 3;
    if (hosts >= 10)
        return 2;
    if (hosts >= 5)
        return 1;
    return 0;
}

QString ResultsModel::statusTip(const QString& status)
{
    // The status is matched by its exact English text. Any other status, the empty one included,
    // has no tool tip.
    if (status == QLatin1String("In Library"))
        return tr("This song is already in your music library");
    if (status == QLatin1String("Downloading"))
        return tr("This file is among your downloads");
    return {};
}

ResultsModel::ResultsModel(std::function<QVariant(int)> icons, QObject* parent)
    : RowTableModel(parent), m_icons(std::move(icons))
{
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    // An index past the rows' end gives an empty value instead of reading a row.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const ResultRow& row = m_rows[size_t(index.row())];
    // Odd rows get the theme's stripe colour. Even rows return an empty value, so the view keeps
    // its own background.
    if (role == Qt::BackgroundRole)
        return index.row() % 2 == 1 ? QVariant(ThemeColours::ListStripe(QGuiApplication::palette()))
                                      : QVariant();
    if (role == Qt::DecorationRole && index.column() == IconColumn)
        return m_icons ? m_icons(row.icon) : QVariant();
    // UserRole on Availability holds the picture number for whatever paints the stars: -1 for one
    // host, otherwise 0 to 4.
    if (role == Qt::UserRole && index.column() == AvailabilityColumn)
        return availabilityPicture(row.hosts);
    // The stars' cell has no text of its own: its tool tip and screen readers tell the count.
    if ((role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) && index.column() == AvailabilityColumn &&
        row.hiddenAs.isEmpty())
        return tr("%n host(s)", nullptr, int(row.hosts));
    if (role == Qt::ForegroundRole && !row.hiddenAs.isEmpty())
        return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    // A hidden row's tool tip is its reason in every column. This comes before the Status column's
    // own tip, which only rows that are not hidden reach.
    if (role == Qt::ToolTipRole && !row.hiddenAs.isEmpty())
        return row.hiddenAs;
    if (role == Qt::ToolTipRole && index.column() == StatusColumn)
        return statusTip(row.status);
    if (role != Qt::DisplayRole)
        return {};
    // Only Status changes its text for a hidden row; the other columns still show the row's
    // values.
    if (index.column() == StatusColumn && !row.hiddenAs.isEmpty())
        return QStringLiteral("Spam");
    switch (index.column()) {
    case TitleColumn: return row.title;
    case ArtistColumn: return row.artist;
    case HostsColumn: return QString::number(row.hosts);
    case SizeColumn: return FormatSize(row.size);
    case StatusColumn: return row.status;
    // A bit rate or length of 0 or less means the host told none, so the cell stays empty. A bit
    // rate of 192 shows as "192 kbps".
    case BitRateColumn: return row.bitRate > 0 ? QStringLiteral("%1 kbps").arg(row.bitRate) : QString();
    case LengthColumn: return row.seconds > 0 ? FormatDuration(row.seconds) : QString();
    default: return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    // What each column holds, for its tool tip and for screen readers.
    static const char* const descriptions[ColumnCount] = {
        QT_TR_NOOP("The kind of file"),
        QT_TR_NOOP("The song's title, from its file name"),
        QT_TR_NOOP("The artist, from the file name"),
        QT_TR_NOOP("How easily the file can be had: more stars, more hosts offer it; a hollow star, one host"),
        QT_TR_NOOP("How many hosts offer the file"),
        QT_TR_NOOP("The file's size"),
        QT_TR_NOOP("Whether the file is in your library, among your downloads, or hidden as spam"),
        QT_TR_NOOP("The bit rate the host tells, in kilobits a second"),
        QT_TR_NOOP("The playing time the host tells")};
    static const char* const captions[ColumnCount] = {"", "Title", "Artist", "Availability",
                                                      "Hosts", "Size", "Status", "Bit Rate", "Length"};
    // The captions stay untranslated Latin-1. The descriptions were only marked with QT_TR_NOOP
    // and are translated here through tr.
    return ColumnHeading(role, QString::fromLatin1(captions[section]), tr(descriptions[section]), tr("File Type"));
}

int ResultsModel::find(int32_t searchId, int32_t resultId) const
{
    // A linear scan that returns the first match, so a duplicated id pair always yields its
    // earlier row.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].searchId == searchId && m_rows[i].resultId == resultId)
            return int(i);
    return -1;
}

void ResultsModel::setHiddenAs(int row, const QString& reason)
{
    m_rows[size_t(row)].hiddenAs = reason;
    // The whole row is announced, because hiding it changes its colour, its tool tips and its
    // Status text in every column.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ResultsModel::setHosts(int row, int32_t hosts)
{
    m_rows[size_t(row)].hosts = hosts;
    // Availability and Hosts are adjacent columns, so this one range covers both cells that show
    // the count.
    emit dataChanged(index(row, AvailabilityColumn), index(row, HostsColumn));
}

void ResultsModel::setStatus(int row, const QString& status)
{
    m_rows[size_t(row)].status = status;
    emit dataChanged(index(row, StatusColumn), index(row, StatusColumn));
}

int ResultsModel::compare(const ResultRow& a, const ResultRow& b, int state)
{
    int result = 0;
    // The state's magnitude, column + 1, picks the field. 4 (Availability) and 5 (Hosts) both
    // compare host counts, while 1 (the icon) and 0 fall to default and compare equal.
    switch (std::abs(state)) {
    case 2: result = CompareLowered(a.title, b.title); break;
    case 3: result = CompareLowered(a.artist, b.artist); break;
    case 4:
    case 5: result = CompareNumbers(a.hosts, b.hosts); break;
    case 6: result = CompareNumbers(a.size, b.size); break;
    case 7: result = CompareLowered(a.status, b.status); break;
    case 8: result = CompareNumbers(a.bitRate, b.bitRate); break;
    case 9: result = CompareNumbers(a.seconds, b.seconds); break;
    default: break;
    }
    // A negative state reverses the order. With state -6, a 3 MB row against a 5 MB row gives +1,
    // so the larger file sorts first.
    return state < 0 ? -result : result;
}

void ResultsModel::columnClicked(int column)
{
    // Clicking the sorted column again reverses it: Size (column 5) sorted at 6 becomes -6.
    if (std::abs(m_sortState) == column + 1) {
        sortBy(-m_sortState);
        return;
    }
    // A newly clicked column starts ascending, except these three, which start descending.
    // Clicking Hosts (column 4) therefore sorts by -5.
    const bool descendingFirst = column == AvailabilityColumn || column == HostsColumn ||
                                 column == StatusColumn;
    sortBy(descendingFirst ? -(column + 1) : column + 1);
}

void ResultsModel::sortBy(int state)
{
    m_sortState = state;
    // The lambda captures state by value and turns compare's sign into the strict less-than that
    // sortRows needs.
    sortRows([state](const ResultRow& a, const ResultRow& b) { return compare(a, b, state) < 0; });
}
