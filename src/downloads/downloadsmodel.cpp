// SPDX-License-Identifier: GPL-3.0-or-later
#include "downloads/downloadsmodel.h"

#include "common/columnheading.h"
#include "common/formatting.h"
#include "common/textcompare.h"
#include "platform/artwork.h"
#include "platform/themecolours.h"

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <cmath>

namespace {

const QString kBytes = QStringLiteral("B/s");
const QString kKilobytes = QStringLiteral("KB/s");

// Only a receiving row shows ETA, speed and hosts; the helpers below give empty text or zero
// otherwise, in the display and in the sort alike.
bool receiving(const DownloadRow& row)
{
    return row.status == DownloadStatus::Receiving;
}

QString etaText(const DownloadRow& row)
{
    return receiving(row) ? FormatDuration(row.secondsLeft) : QString();
}

QString speedText(const DownloadRow& row)
{
    return receiving(row) ? DownloadsModel::SpeedText(row.rate) : QString();
}

QString hostsText(const DownloadRow& row)
{
    return receiving(row) ? DownloadsModel::tr("%1 of %2").arg(row.hostsActive).arg(row.hostsKnown)
                          : QString();
}

// The speed as the list shows it: bytes a second below 1 KB/s, whole KB/s above; 0 when not shown.
int64_t shownSpeed(const DownloadRow& row)
{
    if (!receiving(row))
        return 0;
    // Rounded as SpeedText rounds, so rows that read the same speed sort as equal: 2560 and 2300
    // both show "2 KB/s", and both give 2048.
    return row.rate < 1024 ? row.rate : int64_t(std::nearbyint(row.rate / 1024.0)) * 1024;
}

} // namespace

// The arrow glyph is loaded once here and shared by every row's name cell.
DownloadsModel::DownloadsModel(QObject* parent)
    : RowTableModel(parent), m_arrow(Artwork::glyph(Artwork::Glyph::Transfer))
{
}

int DownloadsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

int32_t DownloadsModel::ProgressOf(int32_t received, int32_t size)
{
    if (size <= 0)
        return 0;
    // size / 100.0 is the number of bytes in one percent. For example, 999 of 1000 gives 99.9,
    // truncated to 99, so 100 appears only once received reaches size.
    return int32_t(std::trunc(received / (size / 100.0)));
}

bool DownloadsModel::isLive(DownloadStatus status)
{
    return status == DownloadStatus::Pending || status == DownloadStatus::Receiving ||
           status == DownloadStatus::Queued;
}

bool DownloadsModel::isFailed(DownloadStatus status)
{
    return status == DownloadStatus::DiskFull || status == DownloadStatus::NotWritable;
}

QString DownloadsModel::StatusText(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::Pending:
        return tr("Pending");
    case DownloadStatus::Receiving:
        return tr("Receiving");
    case DownloadStatus::Paused:
        return tr("Paused");
    case DownloadStatus::Complete:
        return tr("Complete");
    case DownloadStatus::Cancelled:
        return tr("Cancelled");
    case DownloadStatus::Queued:
        return tr("Queued");
    case DownloadStatus::DiskFull:
        return tr("Disk full");
    case DownloadStatus::NotWritable:
        return tr("Can't write");
    }
    // Reached only for a value outside the enum's names, which gives an empty text.
    return {};
}

QString DownloadsModel::StatusTip(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::Pending:
        return tr("Waiting for a host to send the file");
    case DownloadStatus::Receiving:
        return tr("The file is arriving");
    case DownloadStatus::Paused:
        return tr("Paused: resume it to go on where it stopped");
    case DownloadStatus::Complete:
        return tr("The file is in your music folder");
    case DownloadStatus::Cancelled:
        return tr("Cancelled: what had arrived was removed");
    case DownloadStatus::Queued:
        return tr("Waiting for a free place: in a host's queue, or for one of your download slots");
    case DownloadStatus::DiskFull:
        return tr("The disk is full: make room, then resume the download");
    case DownloadStatus::NotWritable:
        return tr("Tavrin cannot write to the downloads folder: choose another one in the Control Panel, "
                  "then resume the download");
    }
    return {};
}

QString DownloadsModel::SpeedText(int32_t rate)
{
    if (rate < 1024)
        return QString::number(rate) + QLatin1Char(' ') + kBytes;
    // std::nearbyint follows the current rounding mode, round-half-to-even by default: 1536 gives
    // 1.5 and so 2 KB/s, while 2560 gives 2.5 and also 2.
    return QString::number(int64_t(std::nearbyint(rate / 1024.0))) + QLatin1Char(' ') + kKilobytes;
}

QVariant DownloadsModel::data(const QModelIndex& index, int role) const
{
    // An index beyond the rows gives an empty value instead of reading past the vector.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const DownloadRow& row = m_rows[size_t(index.row())];
    // Stripes go by position, not by content, which is why removeRowAt has the rows after a
    // removal repainted.
    if (role == Qt::BackgroundRole)
        return index.row() % 2 == 1 ? QVariant(ThemeColours::ListStripe(QGuiApplication::palette()))
                                      : QVariant();
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return m_arrow;
    // The progress column has no display text; its percentage is given under UserRole, for the
    // delegate that draws the bar.
    if (role == Qt::UserRole && index.column() == ProgressColumn)
        return row.progress;
    // Where the row is in a host's queue when known, else what its state means.
    if (role == Qt::ToolTipRole)
        return row.details.isEmpty() ? StatusTip(row.status) : row.details;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn: return row.fileName;
    case SizeColumn: return FormatSize(row.size);
    case ReceivedColumn: return FormatSize(row.received);
    case StatusColumn:
        return StatusText(row.status);
    case EtaColumn:
        return etaText(row);
    case SpeedColumn:
        return speedText(row);
    case HostsColumn:
        return hostsText(row);
    default: return {};
    }
}

QVariant DownloadsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    // What each column holds, for its tool tip and for screen readers.
    static const char* const descriptions[ColumnCount] = {
        QT_TR_NOOP("The file being downloaded"),
        QT_TR_NOOP("The file's whole size"),
        QT_TR_NOOP("How much of the file has arrived"),
        QT_TR_NOOP("What the download is doing; its tool tip says more"),
        QT_TR_NOOP("The time left at the present speed"),
        QT_TR_NOOP("How fast the file arrives"),
        QT_TR_NOOP("Hosts sending the file, of the hosts known to have it"),
        QT_TR_NOOP("How much of the file has arrived, as a bar")};
    static const char* const captions[ColumnCount] = {"File Name", "Size",  "Received", "Status",
                                                      "ETA",       "Speed", "Hosts",    "Progress"};
    // Captions stay as written; only the descriptions are translated, through the QT_TR_NOOP marks
    // that let tr find them at run time.
    return ColumnHeading(role, QString::fromLatin1(captions[section]), tr(descriptions[section]));
}

int DownloadsModel::find(int32_t downloadId) const
{
    // A linear scan, so each look-up by id costs one pass over the list.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].downloadId == downloadId)
            return int(i);
    return -1;
}

int DownloadsModel::compare(const DownloadRow& a, const DownloadRow& b, int state)
{
    int result = 0;
    // state is the column number plus one, with its sign giving the direction: 2 sorts by size
    // ascending and -2 descending. 0 or any unknown value compares every row equal, so the stable
    // sort leaves the order as it was.
    switch (std::abs(state)) {
    case 1: result = CompareLowered(a.fileName, b.fileName); break;
    case 2: result = CompareNumbers(a.size, b.size); break;
    case 3: result = CompareNumbers(a.received, b.received); break;
    case 4:
        result = CompareLowered(StatusText(a.status), StatusText(b.status));
        break;
    case 5:
        // ETA and status sort by their shown texts, so in ascending order rows that are not
        // receiving, with an empty ETA, come first.
        result = CompareLowered(etaText(a), etaText(b));
        break;
    case 6:
        result = CompareNumbers(shownSpeed(a), shownSpeed(b));
        break;
    case 7:
        // Hosts compare by the active count only. Rows that are not receiving count as 0, since
        // they show no hosts.
        result = CompareNumbers(receiving(a) ? a.hostsActive : 0, receiving(b) ? b.hostsActive : 0);
        break;
    case 8: result = CompareNumbers(a.progress, b.progress); break;
    default: break;
    }
    return state < 0 ? -result : result;
}

void DownloadsModel::columnClicked(int column)
{
    // Clicking the sorted column again flips its direction, and any other column sorts ascending.
    // Clicking Size (column 1) gives 2, again gives -2, and again gives 2.
    m_sortState = std::abs(m_sortState) == column + 1 ? -m_sortState : column + 1;
    const int state = m_sortState;
    // The state is copied into the comparator, and the stable sort keeps rows that compare equal
    // in their present order.
    sortRows([state](const DownloadRow& a, const DownloadRow& b) { return compare(a, b, state) < 0; });
}
