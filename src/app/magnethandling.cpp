// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/magnethandling.h"

#include "app/instancechannel.h"
#include "app/magnetintake.h"
#include "app/networkconnection.h"
#include "app/viewservices.h"
#include "downloads/fradownloads.h"
#include "engine/gnucdna.h"
#include "platform/dialogs.h"

#include <QWidget>
#include <limits>

// The window is the parent, and the engine, network, services and downloads are held by reference.
// They must outlive this object.
MagnetHandling::MagnetHandling(TGnucDNA& engine, const NetworkConnection& network, ViewServices& services,
                               TfraDownloads& downloads, QWidget& window)
    : QObject(&window), m_engine(engine), m_network(network), m_services(services), fraDownloads1(&downloads),
      m_window(window)
{
}

// Arguments that MagnetLink::parse rejects are skipped without a message.
void MagnetHandling::Open(const QStringList& arguments)
{
    for (const QString& argument : arguments)
        if (const std::optional<MagnetLink> magnet = MagnetLink::parse(argument))
            Take(*magnet);
}

void MagnetHandling::Take(const MagnetLink& magnet)
{
    // Links that arrive before the engine is ready wait in m_pending until StartPending runs.
    if (m_engine.ready())
        start(magnet);
    else
        m_pending << magnet; // started once the engine is
}

void MagnetHandling::TakeLaterStarts(InstanceChannel& instances)
{
    // The intake is parented to this object. Its callback goes back through Take, so links from
    // later starts face the same engine-ready check.
    m_intake = new MagnetIntake(
        Dialogs::instance(), &m_window, [this](const MagnetLink& magnet) { Take(magnet); }, this);
    connect(&instances, &InstanceChannel::ShowRequested, this, [this](const QStringList& arguments) {
        // The window is asked to show itself before the arguments reach the intake.
        emit ShowRequested();
        m_intake->Take(arguments);
    });
}

void MagnetHandling::StartPending()
{
    // The queue is emptied before starting, so each pending link is started once, and a link
    // queued meanwhile waits for the next call.
    const QList<MagnetLink> pending = std::exchange(m_pending, {});
    for (const MagnetLink& magnet : pending)
        start(magnet);
}

void MagnetHandling::start(const MagnetLink& magnet)
{
    // The engine counts sizes in 31 bits; a larger or unknown one is learned from the hosts.
    const int32_t size =
        magnet.size > 0 && magnet.size <= std::numeric_limits<int32_t>::max() ? int32_t(magnet.size) : 0;
    try {
        const int32_t id =
            m_engine.Download->call(DownloadMember::StartByUrn, {magnet.sha1Urn, magnet.name, size}).toInt();
        // The Downloads view is asked to list the id only when it is not already listed, so a
        // download the engine already knew gets no second row.
        if (!fraDownloads1->IsListed(id))
            m_services.ListDownload(id);
        // Asked for again once connected: a query sent before then reaches no one.
        if (!m_network.Up())
            m_waitingForNetwork << id;
    } catch (const AutomationError& error) {
        // A failed start is only logged; the user sees no message.
        qWarning("Tavrin: the magnet link's download did not start: %s", error.what());
    }
}

void MagnetHandling::AskAgainForSources()
{
    // As in StartPending, the list is taken whole, so each waiting download is asked for hosts
    // once.
    const QList<int32_t> waiting = std::exchange(m_waitingForNetwork, {});
    for (int32_t id : waiting) {
        try {
            m_services.DownloadFindMoreHosts(id);
        } catch (const AutomationError&) {
            // Removed meanwhile.
        }
    }
}

void MagnetHandling::Stop()
{
    // m_intake is null until TakeLaterStarts has run, so Stop does nothing before then.
    if (m_intake)
        m_intake->Stop();
}
