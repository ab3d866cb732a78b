// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <initializer_list>

class QWidget;

// What screen readers say of a control: a name where it has no caption of its own or shares one
// with others (empty: its caption), and what it does.
struct ControlText {
    QWidget* control;
    QString name;
    QString description;
};

void DescribeControls(std::initializer_list<ControlText> controls);
