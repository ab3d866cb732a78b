// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windownotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

WindowNotice::WindowNotice(QWidget* parent) : QFrame(parent), lblNotice(new QLabel(this))
{
    setObjectName(QStringLiteral("windowNotice"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("cmdCloseNotice"));
    close->setText(tr("Close"));
    close->setAutoRaise(true);
    close->setAccessibleDescription(tr("Hides this message"));
    lblNotice->setAccessibleName(tr("Message"));
    // Closing only hides the frame; the label keeps its text until the next ShowMessage replaces
    // it.
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->addWidget(lblNotice, 1);
    layout->addWidget(close);
    // Starts hidden, so the line takes no room until a message arrives.
    hide();
}

void WindowNotice::ShowMessage(const QString& summary, const QString& body)
{
    // Joined as "summary: body"; the format passes through tr so that a translation can change the
    // separator or the order.
    lblNotice->setText(tr("%1: %2").arg(summary, body));
    show();
}
