// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the network engine: its start, connection state, event routing
// and stop.

#include "app/frmmain.h"

#include "common/mediatypes.h"
#include "downloads/fradownloads.h"
#include "engine/gnucdnaidownloadevent.h"
#include "engine/gnucdnainetworkevent.h"
#include "engine/gnucdnaisearchevent.h"
#include "library/framedia.h"
#include "platform/dialogs.h"
#include "search/frasearch.h"
#include "settings/options.h"

#include <QDir>
#include <QLabel>

#include <QAction>

// Drives the network engine from the main window. It creates the event sinks, starts the engine
// with the client identity and preferences, connects and disconnects, and turns engine events into
// updates of the views. Each sink forwards an engine callback to a window handler, which reads the
// details back from the engine by id and hands them to the search, downloads or media view. The
// sinks must exist before StartEngine, which connects them to the engine's parts. The connect menu
// item's text holds the connect state the click handler reads, and tmrDisconnect polls a
// disconnect until it ends. Search and download commands are thin calls into engine members by id.
void TfrmMain::createEventSinks()
{
    dnaNetworkEvent = new TGnucDNAINetworkEvent(QStringLiteral("dnaNetworkEvent"), this);
    dnaSearchEvent = new TGnucDNAISearchEvent(QStringLiteral("dnaSearchEvent"), this);
    dnaDownloadEvent = new TGnucDNAIDownloadEvent(QStringLiteral("dnaDownloadEvent"), this);
    // Each lambda drops the sender and passes only the ids on.
    dnaNetworkEvent->OnChange = [this](auto*, int32_t node) { dnaNetworkEventChange(node); };
    dnaSearchEvent->OnResult = [this](auto*, int32_t s, int32_t r) { dnaSearchEventResult(s, r); };
    dnaSearchEvent->OnUpdate = [this](auto*, int32_t s, int32_t r) { dnaSearchEventUpdate(s, r); };
    dnaSearchEvent->OnPaused = [this](auto*, int32_t s) { dnaSearchEventPaused(s); };
    dnaDownloadEvent->OnUpdate = [this](auto*, int32_t d) { dnaDownloadEventUpdate(d); };
}

QString TfrmMain::dataFolder() const
{
    // The host caches are loaded from and saved to this folder under the program's path.
    return m_appPath + QStringLiteral("/Data");
}

void TfrmMain::tmrInitGnucDNATimer()
{
    tmrInitGnucDNA.stop();
    // Set before the attempt, so it stays true even when the start fails and the window closes.
    EngineStarted = true;
    if (!StartEngine()) {
        Dialogs::instance().warning(
            this, QStringLiteral("Warning"),
            QStringLiteral("Some software components are missing or corrupt. Please reinstall "
                           "Tavrin."));
        ExitRequested = true;
        close();
        return;
    }
    LoadEngineDownloads();
    StartPendingMagnets();
    if (m_options.AutoConnect) {
        ConnectNetwork();
    } else {
        // The exact text "Connect" is what mnuFileConnectClick compares against, so both strings
        // must match.
        mnuFileConnect->setText(QStringLiteral("Connect"));
        mnuFileConnect->setEnabled(true);
    }
}

bool TfrmMain::StartEngine()
{
    // When the engine cannot be made at the required version, no sink is connected and nothing is
    // set.
    if (!Engine.CreateEngine(m_engineFactory, RequiredEngineVersion))
        return false;
    dnaNetworkEvent->ConnectSink(Engine.Network);
    dnaSearchEvent->ConnectSink(Engine.Search);
    dnaDownloadEvent->ConnectSink(Engine.Download);
    // The client identity and these two preferences are set before the host caches load and the
    // user's options are pushed.
    Engine.Core->put(CoreMember::ClientName, QStringLiteral("Tavrin"));
    Engine.Core->put(CoreMember::ClientVersion, QStringLiteral(TAVRIN_VERSION));
    Engine.Core->put(CoreMember::VendorCode, QStringLiteral("TVRN"));
    Engine.Prefs->put(PrefsMember::TargetUltrapeers, 4);
    Engine.Prefs->put(PrefsMember::ConcurrentAttempts, 6);
    LoadHostCaches();
    PushPreferences();
    return true;
}

void TfrmMain::PushPreferences()
{
    Engine.PushPreferences(m_options);
}

void TfrmMain::LoadHostCaches()
{
    Engine.LoadHostCaches(dataFolder());
}

void TfrmMain::SaveHostCaches()
{
    Engine.SaveHostCaches(dataFolder());
}

void TfrmMain::StopEngine()
{
    // Runs while the window is destroyed: nothing may escape from here.
    try {
        // Host caches are saved only from a ready engine; whatever happens, the engine is still
        // released.
        if (Engine.ready())
            SaveHostCaches();
    } catch (const AutomationError& error) {
        qWarning("Tavrin: the host caches were not saved: %s", error.what());
    }
    Engine.ReleaseEngine();
}

void TfrmMain::mnuFileConnectClick()
{
    mnuFileConnect->setEnabled(false);
    // The item is disabled at once; it is enabled again by dnaNetworkEventChange once nodes
    // appear, or by tmrDisconnectTimer.
    if (mnuFileConnect->text() == QStringLiteral("Connect"))
        ConnectNetwork();
    else
        DisconnectNetwork();
}

void TfrmMain::ConnectNetwork()
{
    // An engine already connected is left alone, with no signal and no status change.
    if (Engine.ReadConnected())
        return;
    Engine.Core->call(CoreMember::Connect);
    emit ConnectingStarted();
    SetStatusText(0, QStringLiteral(" Connecting..."));
}

void TfrmMain::DisconnectNetwork()
{
    // Without a connection, no poll is started and the status keeps its text.
    if (!Engine.ReadConnected())
        return;
    Engine.Core->call(CoreMember::Disconnect);
    // From here each tick of tmrDisconnect checks whether the engine has dropped.
    tmrDisconnect.start();
    SetStatusText(0, QStringLiteral(" Disconnecting..."));
}

void TfrmMain::dnaNetworkEventChange(int32_t)
{
    ShowReachability();
    const int32_t nodes = Engine.ReadConnectedNodes();
    // A running disconnect poll marks the change as part of a drop the user asked for.
    emit NetworkNodesChanged(nodes, tmrDisconnect.isActive());
    // At zero nodes only the reachability tooltip changes; the status text and NetworkUp stay as
    // they were.
    if (nodes <= 0)
        return;
    // NetworkUp makes these steps run once per connection; tmrDisconnectTimer clears it again.
    if (!NetworkUp) {
        NetworkUp = true;
        fraSearch1->NetworkConnected();
        mnuFileConnect->setText(QStringLiteral("Disconnect"));
        mnuFileConnect->setEnabled(true);
        AskAgainForMagnetSources();
    }
    // With 7 nodes the panel reads Turbo Connected; with 6 or fewer, Connected.
    SetStatusText(0, nodes > 6 ? QStringLiteral(" Turbo Connected") : QStringLiteral(" Connected"));
}

void TfrmMain::ShowReachability()
{
    const ReachabilityInfo reach = Engine.ReadReachability();
    QString tip =
        reach.firewalled
            ? QStringLiteral(
                  "Firewalled: hosts outside cannot connect to Tavrin; they get its files through pushes")
            : QStringLiteral("Not firewalled: hosts outside can connect to Tavrin");
    // The outside address is added only when the engine reports one.
    if (!reach.address.isEmpty())
        tip += QStringLiteral("\nOutside address: %1").arg(reach.address);
    // The ultrapeers that take pushes for us while the way back to a downloader is gone.
    if (reach.firewalled && !reach.pushProxies.isEmpty())
        tip += QStringLiteral("\nPush proxies: %1").arg(reach.pushProxies.join(QStringLiteral(", ")));
    // Panel 0 is also the one SetStatusText(0, ...) writes, so text and tooltip describe the same
    // connection.
    m_panels[0]->setToolTip(tip);
}

void TfrmMain::tmrDisconnectTimer()
{
    // While the engine still reports a connection, the poll just waits for its next tick.
    if (Engine.ReadConnected())
        return;
    tmrDisconnect.stop();
    NetworkUp = false;
    if (ExitAfterDisconnect) {
        ExitRequested = true;
        // The session-end timer is stopped, as the disconnect it waited for has finished.
        tmrSessionEnd.stop();
        close();
        return;
    }
    fraSearch1->NetworkDisconnected();
    mnuFileConnect->setText(QStringLiteral("Connect"));
    mnuFileConnect->setEnabled(true);
    SetStatusText(0, QStringLiteral(" Not Connected"));
}

void TfrmMain::LoadEngineDownloads()
{
    // Completed downloads are forgotten first, so only unfinished ones are listed.
    Engine.Download->call(DownloadMember::ForgetCompleted);
    // Every download was paused for the exit; those the user had paused stay paused, the others
    // are restarted.
    const QSet<int32_t> paused = fraDownloads1->PausedLastTime();
    try {
        const QList<int32_t> ids = Engine.ReadDownloadIds();
        // With ids {3, 5} and 5 paused last time, 3 is resumed and 5 stays paused.
        for (int32_t id : ids) {
            listDownload(id);
            if (paused.contains(id))
                fraDownloads1->KeepPaused(id);
            else
                DownloadResume(id);
        }
    } catch (const AutomationError&) {
        // The listing ends quietly; the rows added so far stay.
    }
}

void TfrmMain::StopAllDownloads()
{
    try {
        // An engine error stops the loop, and downloads after that point stay unpaused.
        const QList<int32_t> ids = Engine.ReadDownloadIds();
        for (int32_t id : ids)
            DownloadPause(id);
    } catch (const AutomationError&) {
        // An engine error ends the pausing quietly.
    }
}

void TfrmMain::dnaSearchEventResult(int32_t searchId, int32_t resultId)
{
    const SearchResultInfo result = Engine.ReadResult(searchId, resultId);
    ResultExtras extras;
    extras.sha1Urn = result.sha1Urn;
    extras.sources = result.sources;
    extras.bitRate = result.bitRate;
    extras.seconds = result.seconds;
    // The hash, source count, bit rate and length travel together in extras beside the name, size
    // and hosts.
    fraSearch1->ResultReceived(searchId, resultId, result.fileName, result.fileSize, result.hosts, extras);
}

void TfrmMain::dnaSearchEventUpdate(int32_t searchId, int32_t resultId)
{
    const ResultHostsInfo update = Engine.ReadResultHosts(searchId, resultId);
    fraSearch1->ResultUpdated(searchId, resultId, update.hosts, update.sources);
}

void TfrmMain::dnaSearchEventPaused(int32_t)
{
    fraSearch1->SearchPaused();
}

void TfrmMain::dnaDownloadEventUpdate(int32_t downloadId)
{
    const DownloadState state = Engine.ReadDownloadState(downloadId);
    // A download by SHA-1 alone learns its size from the hosts that offer it.
    if (fraDownloads1->SizeUnknown(downloadId))
        fraDownloads1->SetSize(downloadId, Engine.ReadDownloadSize(downloadId));
    switch (state) {
    case DownloadState::Complete: {
        // The landed name is recorded before the engine forgets the download, so a later preview
        // can still find the file.
        fraDownloads1->DownloadComplete(downloadId);
        const DownloadFileInfo file = Engine.ReadDownloadFile(downloadId);
        fraDownloads1->SetLandedName(downloadId, file.fileName);
        fraMedia1->AddDownloadedFile(file.fileName, file.size);
        emit DownloadCompleted(file.fileName);
        // The engine forgets the download once the library has it, so it will not be listed at the
        // next start.
        Engine.Download->call(DownloadMember::ForgetCompleted);
        return;
    }
    // States the engine adds to the contract: waiting for a slot or a source, and a file that
    // could not be written.
    case DownloadState::Queued: {
        const DownloadQueueInfo queue = Engine.ReadDownloadQueue(downloadId);
        // A negative wait gives a null time; 30 seconds gives the current time plus 30 seconds.
        const QDateTime nextTry = queue.secondsToNextTry >= 0
                                      ? QDateTime::currentDateTime().addSecs(queue.secondsToNextTry)
                                      : QDateTime();
        fraDownloads1->DownloadQueued(downloadId, queue.position, queue.host, nextTry);
        return;
    }
    case DownloadState::DiskFull:
        fraDownloads1->DownloadFailed(downloadId, TfraDownloads::Failure::DiskFull);
        return;
    case DownloadState::NotWritable:
        fraDownloads1->DownloadFailed(downloadId, TfraDownloads::Failure::FolderNotWritable);
        return;
    // Every other state is shown as progress below.
    default: break;
    }
    const DownloadProgressInfo progress = Engine.ReadDownloadProgress(downloadId);
    fraDownloads1->UpdateDownload(downloadId, progress.received, progress.secondsLeft, progress.rate,
                                  progress.hostsKnown, progress.hostsActive);
}

int32_t TfrmMain::SearchStart(const QString& query)
{
    // The engine's reply is converted to an int search id.
    return Engine.Search->call(SearchMember::Start, {query}).toInt();
}

int32_t TfrmMain::SearchBrowse(const QString& address)
{
    return Engine.Search->call(SearchMember::Browse, {address}).toInt();
}

void TfrmMain::SearchEnd(int32_t searchId)
{
    Engine.Search->call(SearchMember::End, {searchId});
}

void TfrmMain::SearchStop(int32_t searchId)
{
    Engine.Search->call(SearchMember::Stop, {searchId});
}

void TfrmMain::SearchContinue(int32_t searchId)
{
    Engine.Search->call(SearchMember::Continue, {searchId});
}

void TfrmMain::StartDownload(int32_t searchId, int32_t resultId)
{
    // The new download is put in the list as soon as the engine returns its id.
    listDownload(Engine.Search->call(SearchMember::Download, {searchId, resultId}).toInt());
}

void TfrmMain::listDownload(int32_t downloadId)
{
    const DownloadInfo download = Engine.ReadDownload(downloadId);
    fraDownloads1->AddDownload(downloadId, download.fileName, download.size, download.received);
}

void TfrmMain::DownloadResume(int32_t downloadId)
{
    Engine.Download->call(DownloadMember::Resume, {downloadId});
}

void TfrmMain::DownloadPause(int32_t downloadId)
{
    Engine.Download->call(DownloadMember::Pause, {downloadId});
}

void TfrmMain::DownloadRemove(int32_t downloadId)
{
    Engine.Download->call(DownloadMember::Remove, {downloadId});
}

void TfrmMain::DownloadFindMoreHosts(int32_t downloadId)
{
    Engine.Download->call(DownloadMember::FindMoreHosts, {downloadId});
}

void TfrmMain::PreviewDownload(int32_t downloadId)
{
    // The engine forgets a download once it is complete: its file is then the song it landed as.
    const QString landed = fraDownloads1->LandedName(downloadId);
    // An empty landed name means the download is unfinished, so its partial file is used;
    // otherwise the name is joined to the music folder.
    const QString path = landed.isEmpty() ? Engine.ReadPartialPath(downloadId)
                                          : QDir(fraMedia1->MusicFolder()).filePath(landed);
    // Only files whose media type is Audio are played; anything else is ignored.
    if (MediaTypeOf(path) == QStringLiteral("Audio"))
        fraMedia1->PlayFile(path);
}
