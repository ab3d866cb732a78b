// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mprisservice.h"

#include "platform/mediasession.h"
#include "platform/mprisplayeradaptor.h"
#include "platform/mprisrootadaptor.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

const QString MprisService::ServiceName = QStringLiteral("org.mpris.MediaPlayer2.tavrin");
const QString MprisService::ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

MprisService::MprisService(MediaSession& session, std::function<void()> raise, QObject* parent)
    : QObject(parent), m_session(session)
{
    new MprisRootAdaptor(this, std::move(raise));
    m_player = new MprisPlayerAdaptor(this, session);
    connect(&m_session, &MediaSession::changed, this, &MprisService::sessionChanged);
}

MprisService::~MprisService()
{
    if (!m_bus)
        return;
    m_bus->unregisterObject(ObjectPath);
    m_bus->unregisterService(m_serviceName);
}

bool MprisService::registerOn(const QDBusConnection& bus)
{
    if (m_bus || !bus.isConnected())
        return false;
    QDBusConnection connection(bus);
    // A second player on the same desktop takes an instance name, as MPRIS2 asks.
    QString name = ServiceName;
    if (connection.interface()->isServiceRegistered(name))
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    if (!connection.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    if (!connection.registerService(name)) {
        connection.unregisterObject(ObjectPath);
        return false;
    }
    m_bus = connection;
    m_serviceName = name;
    m_told = watchedProperties();
    return true;
}

QVariantMap MprisService::watchedProperties() const
{
    // Position is left out: it moves all the time, and jumps are told by Seeked.
    return {
        {QStringLiteral("PlaybackStatus"), m_player->PlaybackStatus()},
        {QStringLiteral("Metadata"), m_player->Metadata()},
        {QStringLiteral("CanGoNext"), m_player->CanGoNext()},
        {QStringLiteral("CanGoPrevious"), m_player->CanGoPrevious()},
        {QStringLiteral("CanSeek"), m_player->CanSeek()},
        {QStringLiteral("Shuffle"), m_player->Shuffle()},
        {QStringLiteral("LoopStatus"), m_player->LoopStatus()},
    };
}

void MprisService::sessionChanged()
{
    if (!m_bus)
        return;
    const QVariantMap now = watchedProperties();
    QVariantMap changed;
    for (auto value = now.cbegin(); value != now.cend(); ++value) {
        if (m_told.value(value.key()) != value.value())
            changed.insert(value.key(), value.value());
    }
    if (changed.isEmpty())
        return;
    m_told = now;
    QDBusMessage signal = QDBusMessage::createSignal(
        ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_bus->send(signal);
}
