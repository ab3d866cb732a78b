// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/engineevents.h"

#include "downloads/fradownloads.h"
#include "engine/gnucdna.h"
#include "engine/gnucdnaidownloadevent.h"
#include "engine/gnucdnainetworkevent.h"
#include "engine/gnucdnaisearchevent.h"
#include "library/framedia.h"
#include "search/frasearch.h"

#include <QDateTime>

// The sinks are children of this object and go with it; the engine is held by reference and must
// outlive it.
EngineEvents::EngineEvents(TGnucDNA& engine, TfraSearch& search, TfraDownloads& downloads, TfraMedia& media,
                           QObject* parent)
    : QObject(parent), m_engine(engine), fraSearch1(&search), fraDownloads1(&downloads), fraMedia1(&media),
      m_networkSink(new TGnucDNAINetworkEvent(QStringLiteral("dnaNetworkEvent"), this)),
      m_searchSink(new TGnucDNAISearchEvent(QStringLiteral("dnaSearchEvent"), this)),
      m_downloadSink(new TGnucDNAIDownloadEvent(QStringLiteral("dnaDownloadEvent"), this))
{
    // The sink callbacks only re-emit as signals and ignore the sink pointer; the views are
    // updated later, when a Route method is called.
    m_networkSink->OnChange = [this](auto*, int32_t node) { emit NetworkChanged(node); };
    m_searchSink->OnResult = [this](auto*, int32_t s, int32_t r) { emit SearchResult(s, r); };
    m_searchSink->OnUpdate = [this](auto*, int32_t s, int32_t r) { emit SearchUpdate(s, r); };
    m_searchSink->OnPaused = [this](auto*, int32_t s) { emit SearchPaused(s); };
    m_downloadSink->OnUpdate = [this](auto*, int32_t d) { emit DownloadUpdate(d); };
}

// This reads the engine's Network, Search and Download interfaces, so the engine must be created
// first.
void EngineEvents::ConnectSinks()
{
    m_networkSink->ConnectSink(m_engine.Network);
    m_searchSink->ConnectSink(m_engine.Search);
    m_downloadSink->ConnectSink(m_engine.Download);
}

void EngineEvents::RouteResult(int32_t searchId, int32_t resultId)
{
    // The result is read once from the engine; its tags and SHA-1 are copied into ResultExtras
    // field by field.
    const SearchResultInfo result = m_engine.ReadResult(searchId, resultId);
    ResultExtras extras;
    extras.sha1Urn = result.sha1Urn;
    extras.sources = result.sources;
    extras.bitRate = result.bitRate;
    extras.seconds = result.seconds;
    extras.album = result.album;
    extras.track = result.track;
    extras.year = result.year;
    extras.trackTotal = result.trackTotal;
    extras.artist = result.artist;
    extras.title = result.title;
    fraSearch1->ResultReceived(searchId, resultId, result.fileName, result.fileSize, result.hosts, extras);
}

void EngineEvents::RouteResultUpdate(int32_t searchId, int32_t resultId)
{
    // An update carries only the hosts and the number of sources, not the whole result again.
    const ResultHostsInfo update = m_engine.ReadResultHosts(searchId, resultId);
    fraSearch1->ResultUpdated(searchId, resultId, update.hosts, update.sources);
}

void EngineEvents::RouteSearchPaused()
{
    fraSearch1->SearchPaused();
}

void EngineEvents::RouteDownloadUpdate(int32_t downloadId)
{
    // The state is read before the size is filled in, and every branch below gets the size first.
    const DownloadState state = m_engine.ReadDownloadState(downloadId);
    // A download by SHA-1 alone learns its size from the hosts that offer it.
    if (fraDownloads1->SizeUnknown(downloadId))
        fraDownloads1->SetSize(downloadId, m_engine.ReadDownloadSize(downloadId));
    switch (state) {
    // The Downloads and Search views are told first. Then the file's name and folder are read, the
    // name it landed under is set, the music library is told and the signal goes out.
    case DownloadState::Complete: {
        fraDownloads1->DownloadComplete(downloadId);
        fraSearch1->DownloadCompleted(downloadId);
        const DownloadFileInfo file = m_engine.ReadDownloadFile(downloadId);
        // An album's song lands in its Artist/Album folder under the music folder.
        const QString folder = m_engine.ReadDownloadFolder(downloadId);
        // For example, folder "Artist/Album" and "song.mp3" give "Artist/Album/song.mp3"; an empty
        // folder leaves just "song.mp3".
        fraDownloads1->SetLandedName(downloadId,
                                     folder.isEmpty() ? file.fileName : folder + QLatin1Char('/') + file.fileName);
        fraMedia1->AddDownloadedFile(file.fileName, file.size, folder);
        emit DownloadCompleted(file.fileName);
        // This comes after every read of this download, because it has the engine drop its
        // completed downloads.
        m_engine.Download->call(DownloadMember::ForgetCompleted);
        return;
    }
    // States the engine adds to the contract: waiting for a slot or a source, and a file that
    // could not be written.
    case DownloadState::Queued: {
        const DownloadQueueInfo queue = m_engine.ReadDownloadQueue(downloadId);
        // A negative count means no retry time is known and gives an invalid QDateTime. For
        // example, 90 gives now plus 90 seconds.
        const QDateTime nextTry = queue.secondsToNextTry >= 0
                                      ? QDateTime::currentDateTime().addSecs(queue.secondsToNextTry)
                                      : QDateTime();
        fraDownloads1->DownloadQueued(downloadId, queue.position, queue.host, nextTry);
        return;
    }
    // Failures return without a progress update.
    case DownloadState::DiskFull:
        fraDownloads1->DownloadFailed(downloadId, TfraDownloads::Failure::DiskFull);
        return;
    case DownloadState::NotWritable:
        fraDownloads1->DownloadFailed(downloadId, TfraDownloads::Failure::FolderNotWritable);
        return;
    // Only states not handled above get the progress update below; Complete, Queued and both
    // failures return early.
    default:
        break;
    }
    const DownloadProgressInfo progress = m_engine.ReadDownloadProgress(downloadId);
    fraDownloads1->UpdateDownload(downloadId, progress.received, progress.secondsLeft, progress.rate,
                                  progress.hostsKnown, progress.hostsActive);
}
