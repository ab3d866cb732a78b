// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/enginereads.h"

#include <QObject>
#include <QString>
#include <QTimer>

class TGnucDNA;

// The engine's connection to the network as the window sees it: the connect and disconnect
// requests, the wait for the disconnect (the engine is asked once a second whether it is
// done), whether the network is up, and how reachable we are.
class NetworkConnection final : public QObject {
    Q_OBJECT
public:
    NetworkConnection(TGnucDNA& engine, QObject* parent);

    // False when there was nothing to do: already connected, or not connected.
    bool Connect();
    bool Disconnect();
    // Hosts ("a.b.c.d:port") the user named: the engine keeps them in its host cache and, while
    // connected, dials them at once.
    void AddHosts(const QStringList& hosts);
    bool Disconnecting() const { return m_disconnectPoll.isActive(); }
    void StopWaiting() { m_disconnectPoll.stop(); }
    // True once the engine has ended its disconnect; the network is down then.
    bool DisconnectFinished();
    // A change of connected nodes: true when it brought the network up.
    bool CameUp();
    bool Up() const { return m_up; }
    int32_t ConnectedNodes() const;
    // Why no node is connected yet, and when the host caches are asked again.
    NetworkStatusInfo Status() const;
    // Whether hosts outside can connect to us, as the connection panel's tool tip says it.
    QString ReachabilityTip() const;

signals:
    // Time to ask whether the disconnect has ended.
    void DisconnectPoll();

private:
    TGnucDNA& m_engine;
    QTimer m_disconnectPoll;
    bool m_up = false;
};
