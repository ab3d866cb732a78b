// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QWidget;

// The program's icon in the notification area: a left click asks for the window, its menu is
// the window's tray menu, and the first time the window hides to it, it says the program keeps
// running (remembered in the settings file).
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QString& productKey, QMenu* menu, QObject* parent);

    // Whether the desktop has a notification area to hide the window to.
    static bool Available();
    void Show();
    void Hide();
    bool Shown() const;
    // Without a notification area the window is only minimised, so it can still be reached.
    static void HideWindow(QWidget& window);
    static void RestoreWindow(QWidget& window);
    // True when it said so now.
    bool ShowNotice();
    // A message from the icon; false when the icon does not show.
    bool ShowMessage(const QString& summary, const QString& body);

signals:
    void RestoreRequested();

private:
    QString m_productKey;
    QSystemTrayIcon* m_icon;
};
