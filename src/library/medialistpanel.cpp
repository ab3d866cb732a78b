// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/medialistpanel.h"

#include "library/mediafiltermodel.h"
#include "library/medialistmodel.h"
#include "platform/reportlist.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

MediaListPanel::MediaListPanel(MediaFilterModel& filter, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlMedia"));
    txtFilter = new QLineEdit(this);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    txtFilter->setPlaceholderText(tr("Filter by title, artist or album"));
    txtFilter->setClearButtonEnabled(true);
    txtFilter->setAccessibleName(tr("Filter"));
    txtFilter->setAccessibleDescription(tr("Shows only the songs whose title, artist or album holds the text typed"));
    connect(txtFilter, &QLineEdit::textChanged, &filter, &MediaFilterModel::setFilterText);
    lvwMedia = new QTableView(this);
    lvwMedia->setObjectName(QStringLiteral("lvwMedia"));
    lvwMedia->setAccessibleName(tr("Music Files"));
    lvwMedia->setAccessibleDescription(
        tr("The songs of your music folder; Enter plays the selected ones, the context menu offers more"));
    lvwMedia->setModel(&filter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(txtFilter);
    layout->addWidget(lvwMedia, 1);
    ConfigureReportList(lvwMedia, {20, 200, 100, 150, 75, 50, 75, 75, 75, 150, 50, 150});
    // The track number reads best beside its album; the column came last to the list.
    lvwMedia->horizontalHeader()->moveSection(MediaListModel::TrackColumn, MediaListModel::AlbumColumn + 1);
    // The file's name is there for telling apart files with the same tags; the heading's menu
    // shows it.
    lvwMedia->setColumnHidden(MediaListModel::FileNameColumn, true);
}
