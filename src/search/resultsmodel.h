// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/rowtablemodel.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// What the engine tells of a result beyond its name, size and host count; empty or 0 when unknown.
struct ResultExtras {
    QString sha1Urn;     // "urn:sha1:<base32>"
    QStringList sources; // "ip:port", or the servent GUID in hex of a firewalled host
    int32_t bitRate = 0; // kbit/s
    int32_t seconds = 0;
    QString album;     // from the hit's metadata
    int32_t track = 0; // from the hit's metadata
    QString year;
    int32_t trackTotal = 0; // the album's track count, when a hit's track said "7/12"
    QString artist;         // from the hit's metadata
    QString title;          // from the hit's metadata
};

// One accepted search result.
struct ResultRow {
    QString fileName; // with "_" turned into blanks
    QString title;
    QString artist;
    int32_t hosts = 0;
    int32_t size = 0;
    QString status;
    int32_t searchId = 0;
    int32_t resultId = 0;
    int icon = -1;
    QString sha1Urn;
    QStringList sources;
    int32_t bitRate = 0;
    int32_t seconds = 0;
    // Why the result is hidden as spam (shown only while hidden results are); empty when it is not.
    QString hiddenAs;
};

// The search results list: icon, Title, Artist, Availability, Hosts, Size and Status, then Bit
// Rate and Length (empty when no host told them; sorted by their numbers). A result hidden as
// spam, listed while hidden results are shown, is greyed, says "Spam" as its status and why in
// its tooltip. The sort
// key is signed: 0 unsorted, +/-(column + 1); Availability, Hosts and Status start descending.
class ResultsModel final : public RowTableModel<ResultRow> {
    Q_OBJECT
public:
    enum Column { IconColumn, TitleColumn, ArtistColumn, AvailabilityColumn, HostsColumn,
                  SizeColumn, StatusColumn, BitRateColumn, LengthColumn, ColumnCount };
    // The picture (0 to 4) for a host count; a single host has a picture of its own.
    static constexpr int OneHostPicture = -1;
    static int availabilityPicture(int32_t hosts);
    // What a row's status means, for its tool tip.
    static QString statusTip(const QString& status);

    explicit ResultsModel(std::function<QVariant(int)> icons, QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The first row of the result, or -1.
    int find(int32_t searchId, int32_t resultId) const;
    void setHosts(int row, int32_t hosts);
    void setSources(int row, const QStringList& sources) { m_rows[size_t(row)].sources = sources; }
    void setStatus(int row, const QString& status);
    void setHiddenAs(int row, const QString& reason);

    void columnClicked(int column);
    void setSortState(int state) { m_sortState = state; }
    int sortState() const { return m_sortState; }
    static int compare(const ResultRow& a, const ResultRow& b, int state);

private:
    void sortBy(int state);

    std::function<QVariant(int)> m_icons;
    int m_sortState = 0;
};
