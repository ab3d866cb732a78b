// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/trayicon.h"

#include "platform/artwork.h"
#include "settings/settingsfile.h"

#include <QSettings>
#include <QSystemTrayIcon>
#include <QWidget>

// The icon is created as a child of this object, so Qt deletes it together with the TrayIcon.
TrayIcon::TrayIcon(const QString& productKey, QMenu* menu, QObject* parent)
    : QObject(parent), m_productKey(productKey), m_icon(new QSystemTrayIcon(Artwork::programIcon(), this))
{
    m_icon->setToolTip(QStringLiteral("Tavrin"));
    m_icon->setContextMenu(menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only Trigger, a plain click, asks for the window; the other activation reasons, such as
        // Context for the menu, emit nothing.
        if (reason == QSystemTrayIcon::Trigger)
            emit RestoreRequested();
    });
}

bool TrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::HideWindow(QWidget& window)
{
    if (Available())
        window.hide();
    else
        window.showMinimized();
}

void TrayIcon::RestoreWindow(QWidget& window)
{
    // Back as it was: a maximised window stays maximised, only the minimising is undone.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    // show() undoes the hide() that HideWindow may have done; raise and activateWindow then bring
    // the window to the front and give it the focus.
    window.show();
    window.raise();
    window.activateWindow();
}

void TrayIcon::Show()
{
    m_icon->show();
}

void TrayIcon::Hide()
{
    m_icon->hide();
}

bool TrayIcon::Shown() const
{
    return m_icon->isVisible();
}

bool TrayIcon::ShowNotice()
{
    const auto settings = OpenSettingsFile(m_productKey);
    const QString shown = QStringLiteral("Shell/TrayNoticeShown");
    // When no settings file opens, nothing could record that the notice was given, so it is not
    // shown; any stored value other than 0 counts as already shown.
    if (!settings || settings->value(shown).toInt() != 0)
        return false;
    // The 10000 is the display time hint in milliseconds, ten seconds, which the desktop may
    // shorten or ignore.
    m_icon->showMessage(QStringLiteral("Tavrin"),
                        tr("Tavrin keeps running in the notification area. Choose "
                           "\"Exit Tavrin\" from this icon's menu to end it."),
                        QSystemTrayIcon::Information, 10000);
    // Stored only after the message went out, so the next call reads 1 and returns false.
    settings->setValue(shown, 1);
    return true;
}

bool TrayIcon::ShowMessage(const QString& summary, const QString& body)
{
    // A hidden icon has nowhere to show a balloon, so the caller is told the message was not
    // shown.
    if (!m_icon->isVisible())
        return false;
    m_icon->showMessage(summary, body, QSystemTrayIcon::Information);
    return true;
}
