// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

// Shows a short message on the desktop through its notification server
// (org.freedesktop.Notifications). When no server answers, the message goes to the fallback,
// such as the tray icon's balloon.
class DesktopNotifier final : public QObject {
    Q_OBJECT
public:
    using Fallback = std::function<void(const QString& summary, const QString& body)>;

    // bus is the session bus; a connection that is not connected sends everything to the
    // fallback.
    DesktopNotifier(const QDBusConnection& bus, Fallback fallback, QObject* parent = nullptr);

    // Never waits for the server: the answer, or the failure that sends the message to the
    // fallback, arrives later on this thread. picture, a file, is shown with the message when
    // given.
    void notify(const QString& summary, const QString& body, const QString& picture = {});

    static const QString ServiceName;
    static const QString ObjectPath;
    static const QString InterfaceName;

private:
    QDBusConnection m_bus;
    Fallback m_fallback;
};
