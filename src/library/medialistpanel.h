// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class MediaFilterModel;
class QLineEdit;
class QTableView;

// The Music list with its filter box above it.
class MediaListPanel final : public QWidget {
    Q_OBJECT
public:
    MediaListPanel(MediaFilterModel& filter, QWidget* parent);

    QTableView* list() const { return lvwMedia; }

private:
    QLineEdit* txtFilter;
    QTableView* lvwMedia;
};
