// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmsplash.h"

#include "platform/jpegimage.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

// The window flags make the dialog a frameless splash screen. Its size is fixed at 346 by 304
// because the frame and the picture are placed by absolute geometry that assumes exactly this
// size.
TfrmSplash::TfrmSplash(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(346, 304);
    pnlContainer = new QFrame(this);
    pnlContainer->setObjectName(QStringLiteral("pnlContainer"));
    pnlContainer->setFrameShape(QFrame::Box);
    pnlContainer->setLineWidth(1);
    pnlContainer->setAutoFillBackground(true);
    // The frame fills its background from its own palette. Making that palette white means the
    // one-pixel margin round the picture shows white inside the box border.
    QPalette white = pnlContainer->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlContainer->setPalette(white);
    pnlContainer->setGeometry(0, 0, 346, 304);

    imgLogo = new QLabel(pnlContainer);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    // The picture is read from Qt's resources and decoded by DecodeJpeg. If the resource cannot be
    // opened, the label stays empty and only the white box is shown.
    QFile picture(QStringLiteral(":/splash.jpg"));
    if (picture.open(QIODevice::ReadOnly))
        imgLogo->setPixmap(QPixmap::fromImage(DecodeJpeg(picture.readAll())));
    // The label sits one pixel in from each edge, at 344 by 302, so the frame's one-pixel line
    // stays visible around it.
    imgLogo->setGeometry(1, 1, 344, 302);

    // The timer is single-shot, and nothing starts it until Start is called.
    tmrClose.setInterval(3000);
    tmrClose.setSingleShot(true);
    connect(&tmrClose, &QTimer::timeout, this, &TfrmSplash::tmrCloseTimer);
    // The dialog is centred on the usable area of its screen. Without a screen it stays where Qt
    // placed it.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplash::Start()
{
    tmrClose.start();
}

void TfrmSplash::tmrCloseTimer()
{
    tmrClose.stop();
    accept();
}

// A click stops the timer first, so a timeout still pending cannot accept the dialog a second
// time.
void TfrmSplash::ExitClick()
{
    tmrClose.stop();
    accept();
}

void TfrmSplash::mousePressEvent(QMouseEvent* event)
{
    // Accepting the event keeps the click from being passed on to the parent.
    event->accept();
    ExitClick();
}
