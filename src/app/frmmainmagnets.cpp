// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of magnet links: links handed to the program start downloads by
// SHA-1, and the Downloads view learns a download's SHA-1 for its links.

#include "app/frmmain.h"

#include "app/instancechannel.h"
#include "app/magnetintake.h"

#include "common/magnetlink.h"
#include "downloads/fradownloads.h"
#include "platform/dialogs.h"

#include <limits>

void TfrmMain::OpenMagnetLinks(const QStringList& arguments)
{
    for (const QString& argument : arguments)
        if (const std::optional<MagnetLink> magnet = MagnetLink::parse(argument))
            TakeMagnet(*magnet);
}

void TfrmMain::TakeMagnet(const MagnetLink& magnet)
{
    if (Engine.ready())
        StartMagnetDownload(magnet);
    else
        m_pendingMagnets << magnet; // started once the engine is
}

void TfrmMain::TakeLaterStarts(InstanceChannel& instances)
{
    m_magnetIntake = new MagnetIntake(
        Dialogs::instance(), this, [this](const MagnetLink& magnet) { TakeMagnet(magnet); }, this);
    connect(&instances, &InstanceChannel::ShowRequested, this, [this](const QStringList& arguments) {
        RestoreFromTray();
        m_magnetIntake->Take(arguments);
    });
}

void TfrmMain::StartPendingMagnets()
{
    const QList<MagnetLink> pending = std::exchange(m_pendingMagnets, {});
    for (const MagnetLink& magnet : pending)
        StartMagnetDownload(magnet);
}

void TfrmMain::StartMagnetDownload(const MagnetLink& magnet)
{
    // The engine counts sizes in 31 bits; a larger or unknown one is learned from the hosts.
    const int32_t size =
        magnet.size > 0 && magnet.size <= std::numeric_limits<int32_t>::max() ? int32_t(magnet.size) : 0;
    try {
        const int32_t id =
            Engine.Download->call(DownloadMember::StartByUrn, {magnet.sha1Urn, magnet.name, size}).toInt();
        if (!fraDownloads1->IsListed(id))
            listDownload(id);
        // Asked for again once connected: a query sent before then reaches no one.
        if (!NetworkUp)
            m_magnetDownloads << id;
    } catch (const AutomationError& error) {
        qWarning("Tavrin: the magnet link's download did not start: %s", error.what());
    }
}

void TfrmMain::AskAgainForMagnetSources()
{
    const QList<int32_t> waiting = std::exchange(m_magnetDownloads, {});
    for (int32_t id : waiting) {
        try {
            DownloadFindMoreHosts(id);
        } catch (const AutomationError&) {
            // Removed meanwhile.
        }
    }
}

QString TfrmMain::DownloadSha1Urn(int32_t downloadId)
{
    try {
        return Engine.ReadDownloadSha1Urn(downloadId);
    } catch (const AutomationError&) {
        return {}; // completed and forgotten by the engine
    }
}
