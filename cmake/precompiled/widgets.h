// SPDX-License-Identifier: GPL-3.0-or-later
// The widget headers the views and windows share, on top of the core set.
#pragma once

#include "core.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
