// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

class NetworkConnection;
class StatusPanels;

// The status bar's connection panel: connecting, connected, disconnecting, not connected, how
// reachable we are in its tool tip, and
// while no node is connected what the engine is doing about it, so that nobody waits on a silent
// "Connecting...": looking for hosts, no network, or host caches that did not answer, with the
// seconds until they are asked again counting down.
class ConnectionStatus final : public QObject {
    Q_OBJECT
public:
    ConnectionStatus(NetworkConnection& network, StatusPanels& panels, QObject* parent);

    void Connecting();
    // The engine told of a change; nodes are connected now.
    void NetworkChanged(int32_t nodes);
    void Disconnecting();
    void NotConnected();
    // Once a second while connecting without a node: the engine is asked again.
    void tmrStatusTimer();

private:
    NetworkConnection& m_network;
    StatusPanels& m_panels;
    QTimer m_tick;
    bool m_connecting = false;
};
