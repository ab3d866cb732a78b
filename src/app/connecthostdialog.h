// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// File > Connect to Host...: one or more host addresses, one a line. OK is taken only when
// every line reads as an address; the user is told which do not.
class ConnectHostDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ConnectHostDialog(QWidget* owner);

    // The addresses given, once accepted.
    QStringList Hosts() const { return m_hosts; }
    void cmdOKClick();

private:
    QLabel* lblHosts;
    QPlainTextEdit* txtHosts;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QStringList m_hosts;
};
