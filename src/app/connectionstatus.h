// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

class NetworkConnection;
class StatusPanels;
class TP2POptions;

// The status bar's connection panel: connecting, connected, disconnecting, not connected, how
// reachable we are in its tool tip, and
// while no node is connected what the engine is doing about it, so that nobody waits on a silent
// "Connecting...": looking for hosts, no network, or host caches that did not answer, with the
// seconds until they are asked again counting down. When no host is known, or none answered
// within a minute, it says what to do: add a host, or have the web caches asked.
class ConnectionStatus final : public QObject {
    Q_OBJECT
public:
    // How long a connect waits for its first node before the panel gives its advice.
    static constexpr int AdviceAfterSeconds = 60;

    // options tell whether web caches are asked for hosts, so the advice names only what helps.
    ConnectionStatus(NetworkConnection& network, StatusPanels& panels, const TP2POptions& options,
                     QObject* parent);

    void Connecting();
    // The engine told of a change; nodes are connected now.
    void NetworkChanged(int32_t nodes);
    void Disconnecting();
    void NotConnected();
    // Once a second while connecting without a node: the engine is asked again.
    void tmrStatusTimer();

private:
    void showEngineStatus();
    void showAdvice(const QString& what);

    NetworkConnection& m_network;
    StatusPanels& m_panels;
    QTimer m_tick;
    bool m_connecting = false;
    const TP2POptions& m_options;
    // Seconds of the current wait for a node.
    int m_secondsWaited = 0;
};
