// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/rowtablemodel.h"

#include <QIcon>
#include <QString>
#include <cstdint>

// Where a download stands. Pending, Receiving and Queued are live: the engine works on them or
// waits to; DiskFull and NotWritable failed to write and may be resumed.
enum class DownloadStatus { Pending, Receiving, Paused, Complete, Cancelled, Queued, DiskFull, NotWritable };

// One download. Its ETA, speed and hosts are what the engine last said while receiving; the
// list shows them only then.
struct DownloadRow {
    QString fileName;
    int32_t size = 0;
    int32_t received = 0;
    DownloadStatus status = DownloadStatus::Pending;
    int32_t secondsLeft = 0;
    int32_t rate = 0; // bytes a second
    int32_t hostsKnown = 0;
    int32_t hostsActive = 0;
    int32_t progress = 0;
    int32_t downloadId = 0;
    QString details; // the row's tooltip: where a queued download waits, when a source said
};

// The download list: File Name, Size, Received, Status, ETA, Speed, Hosts and a progress bar.
// Size and Received read as size texts ("38.69 MB"), as in the other lists; they sort by bytes.
class DownloadsModel final : public RowTableModel<DownloadRow> {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, ReceivedColumn, StatusColumn, EtaColumn, SpeedColumn,
                  HostsColumn, ProgressColumn, ColumnCount };

    explicit DownloadsModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The first row of the download, or -1.
    int find(int32_t downloadId) const;
    // Received / (size / 100), truncated; 0 while the size is not known.
    static int32_t ProgressOf(int32_t received, int32_t size);
    static bool isLive(DownloadStatus status);
    static bool isFailed(DownloadStatus status);
    // What the Status column says.
    static QString StatusText(DownloadStatus status);
    // What a state means and what to do about it, for the row's tool tip.
    static QString StatusTip(DownloadStatus status);
    // The rate in bytes a second: "1023 B/s", or KB/s rounded with halves to even: "2 KB/s"
    // for 2560.
    static QString SpeedText(int32_t rate);

    void columnClicked(int column);
    int sortState() const { return m_sortState; }
    static int compare(const DownloadRow& a, const DownloadRow& b, int state);

private:
    QIcon m_arrow;
    int m_sortState = 0;
};
