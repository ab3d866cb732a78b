// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/magnetlink.h"

#include <QList>
#include <QObject>
#include <QStringList>

class InstanceChannel;
class MagnetIntake;
class NetworkConnection;
class QWidget;
class TGnucDNA;
class TfraDownloads;
class ViewServices;

// Magnet links handed to the program start downloads by SHA-1: at once when the engine runs,
// otherwise once it starts; a download started before the network was up asks for sources
// again once it is.
class MagnetHandling final : public QObject {
    Q_OBJECT
public:
    MagnetHandling(TGnucDNA& engine, const NetworkConnection& network, ViewServices& services,
                   TfraDownloads& downloads, QWidget& window);

    // The program's arguments, at its start or handed over by a second start: each magnet link
    // among them starts a download of its file.
    void Open(const QStringList& arguments);
    // A later start of the program hands over its arguments here (after the window came to the
    // front), a batch at a time.
    void TakeLaterStarts(InstanceChannel& instances);
    void Take(const MagnetLink& magnet);
    // The engine has started: the links that waited for it start.
    void StartPending();
    // The network is up: downloads started before then ask for sources again.
    void AskAgainForSources();
    // The program ends: links still waiting are let go.
    void Stop();

signals:
    void ShowRequested();

private:
    void start(const MagnetLink& magnet);

    TGnucDNA& m_engine;
    const NetworkConnection& m_network;
    ViewServices& m_services;
    TfraDownloads* fraDownloads1;
    QWidget& m_window;
    QList<MagnetLink> m_pending;
    // Links from second starts; made when later starts are taken.
    MagnetIntake* m_intake = nullptr;
    QList<int32_t> m_waitingForNetwork;
};
