// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktopnotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

const QString DesktopNotifier::ServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotifier::InterfaceName = QStringLiteral("org.freedesktop.Notifications");

namespace {

// How long a message stays on screen, in milliseconds, when the server leaves it to us.
constexpr int kShowFor = 6000;

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, Fallback fallback, QObject* parent)
    : QObject(parent), m_bus(bus), m_fallback(std::move(fallback))
{
}

void DesktopNotifier::notify(const QString& summary, const QString& body, const QString& picture)
{
    if (!m_bus.isConnected()) {
        if (m_fallback)
            m_fallback(summary, body);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(ServiceName, ObjectPath, InterfaceName, QStringLiteral("Notify"));
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tavrin")}};
    if (!picture.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(picture).toString());
    call << QStringLiteral("Tavrin") << uint(0) << QStringLiteral("tavrin") << summary << body
         << QStringList() << hints << kShowFor;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError() && m_fallback)
                    m_fallback(summary, body);
            });
}
