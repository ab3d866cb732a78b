// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/connecthostdialog.h"

#include "app/hostlines.h"
#include "platform/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ConnectHostDialog::ConnectHostDialog(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(tr("Connect to Host"));
    setObjectName(QStringLiteral("frmConnectHost"));
    // The & in the label makes Alt+H a shortcut; setBuddy below sends that focus to the text box.
    lblHosts = new QLabel(tr("&Hosts to connect to, one address:port a line, such as 192.0.2.7:6346:"), this);
    lblHosts->setWordWrap(true);
    txtHosts = new QPlainTextEdit(this);
    txtHosts->setObjectName(QStringLiteral("txtHosts"));
    // Tab leaves the box for the buttons, as in any other field of a dialog.
    txtHosts->setTabChangesFocus(true);
    txtHosts->setAccessibleName(tr("Hosts"));
    txtHosts->setAccessibleDescription(
        tr("The addresses of Gnutella hosts, one address:port a line; Tavrin keeps them in its host cache"));
    lblHosts->setBuddy(txtHosts);
    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // The default button answers Enter only while focus is outside the text box, because the box
    // takes Enter as a new line.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK->setAccessibleDescription(tr("Keeps the hosts and connects to them"));
    cmdCancel->setAccessibleDescription(tr("Closes this window without connecting"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHosts);
    // A stretch factor of 1 gives the text box all the extra height when the dialog grows.
    layout->addWidget(txtHosts, 1);
    layout->addLayout(buttons);
    resize(380, 220);

    // OK goes through cmdOKClick so that the text is checked before accept. Cancel rejects at once
    // and leaves m_hosts empty.
    connect(cmdOK, &QPushButton::clicked, this, &ConnectHostDialog::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ConnectHostDialog::cmdOKClick()
{
    const HostLines lines = HostLines::Parse(txtHosts->toPlainText());
    if (!lines.rejected.isEmpty() || lines.hosts.isEmpty()) {
        Dialogs::instance().information(
            this, tr("Information"),
            lines.rejected.isEmpty()
                ? tr("Please enter the address of a host, such as 192.0.2.7:6346.")
                : tr("These are not host addresses (a.b.c.d:port):\n%1").arg(lines.rejected.join(QLatin1Char('\n'))));
        // The dialog stays open with focus back in the box, so the user can correct the lines.
        txtHosts->setFocus();
        return;
    }
    // The hosts are stored only on success, so Hosts() stays empty after a refusal or a cancel.
    m_hosts = lines.hosts;
    accept();
}
