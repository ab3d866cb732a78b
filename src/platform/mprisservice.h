// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

class MediaSession;
class MprisPlayerAdaptor;

// Puts a media session on a message bus as an MPRIS2 media player, so the desktop's media
// keys and media controls drive it, and tells the bus when its state changes.
class MprisService final : public QObject {
    Q_OBJECT
public:
    // raise brings the program's window to the front.
    MprisService(MediaSession& session, std::function<void()> raise, QObject* parent = nullptr);
    ~MprisService() override;

    // Takes the player's name on the bus and offers the player there. False when the bus is
    // not connected or the name cannot be had; the program runs on without it.
    bool registerOn(const QDBusConnection& bus);
    QString serviceName() const { return m_serviceName; }

    static const QString ServiceName;
    static const QString ObjectPath;

private:
    void sessionChanged();
    QVariantMap watchedProperties() const;

    MediaSession& m_session;
    MprisPlayerAdaptor* m_player;
    std::optional<QDBusConnection> m_bus;
    QString m_serviceName;
    // The property values the bus was last told about.
    QVariantMap m_told;
};
