// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/push.h"
#include "gnutella/transfer/diskcalls.h"
#include "gnutella/transfer/finalcheck.h"
#include "gnutella/transfer/keptdownload.h"
#include "gnutella/transfer/keptstate.h"
#include "gnutella/transfer/ratelimiter.h"
#include "gnutella/transfer/transfer.h"
#include "gnutella/transfer/transferfigures.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

namespace gnutella {

// Runs the downloads on the network thread: each fetches its missing chunks from up to four
// sources at once, lowest chunks first so a player can read the partial file from its start;
// a source that is busy, gone or failing waits or is dropped; a complete file is checked
// against its SHA-1 URN (a source whose data proves wrong is banned and the chunks are fetched
// again) and moved to the downloads folder under a safe name that replaces nothing. The list,
// each file's held chunks and the bytes on disk of the chunks not yet whole are written to a
// state file in the partials folder at once after every pause, and within a round of the
// scheduler after new or removed downloads, chunks and every second of progress, so a burst of
// them costs one write (data first, then the state, both flushed, on a thread of their own so
// the transfers never wait for the disk): a pause, a restart or a crash keeps every byte that
// reached the disk, and the state never says a file is held or complete before its bytes are. A disk that is
// full or refuses writes stops the download with a state that says so, keeps the partial, and leaves nothing
// in the downloads folder. Where a source serves the file's Tiger tree and its root is the one a hit gave,
// each chunk is checked against the tree as it becomes whole (and the chunks held before the tree came, once
// it comes): a wrong chunk is fetched again from another source and the source that sent it is
// banned, long before the file's SHA-1 could tell. The SHA-1 stays the final check.
class DownloadManager final : public QObject {
    Q_OBJECT
public:
    static constexpr int MostSources = Transfer::MostSources;

    explicit DownloadManager(QObject* parent = nullptr);
    ~DownloadManager() override;

    // The folders; setting the partials folder reads the downloads kept there.
    void setFolders(const QString& partials, const QString& downloads);
    void setLimits(int maxDownloads, double maxKilobytesPerSecond);
    QByteArray userAgent = "Tavrin/1.0.0";
    // How long a source may take over one chunk, not counting time held back by the limit.
    int chunkDeadlineMs = 30000;
    DiskCalls disk;

    // Sends a push to a firewalled source; false when it cannot go out now.
    std::function<bool(const QByteArray& serventGuid, uint32_t index)> requestPush;
    // A socket connecting to a source, over TLS where the host takes it; none: plain.
    std::function<QTcpSocket*(const HostAddress& host)> dial;
    // A source dialled over TLS broke the connection inside the TLS handshake: it does not take
    // TLS, and is dialled in plain from now on.
    std::function<void(const HostAddress& host)> tlsRefused;
    // A connection a pushed source opened to us: it serves the download that pushed it, else
    // another that wants a file from that host, or is closed.
    void takeGiv(const GivLine& giv, QTcpSocket* socket);

    // A download by SHA-1 whose size is not known yet (0) waits for sources that tell it.
    void add(const Transfer& transfer);
    // Hosts offering the file with this urn; size is the size they state for it, or -1.
    void addSources(const QByteArray& urn, const std::vector<TransferSource>& sources, int64_t size = -1);
    void pause(int32_t id);
    void resume(int32_t id);
    void remove(int32_t id);
    std::vector<TransferFigures> figures() const;
    const Transfer* find(int32_t id) const;

signals:
    // A download's figures changed.
    void changed(const gnutella::TransferFigures& figures);
    // A finished download was moved to path in the downloads folder.
    void landed(const QString& path);
    // The state was handed over to be written to the state file, which it reaches shortly after.
    void stateSaved();

private:
    friend class WorkerHooks;
    friend class HostConnections;

    // A round over every download: slots given in order, sources started, queued states told.
    void schedule();
    // Starts the sources of a download that may run and gets a slot among the free ones.
    void runIfSlot(KeptDownload& d);
    void startWorker(KeptDownload& d, int source, QTcpSocket* pushed = nullptr);
    // Stops and lets go of every worker of a download, and forgets the pushes it awaits.
    void stopWorkers(KeptDownload& d);
    // Sends a push to a firewalled source.
    void pushTo(TransferSource& source);
    void workerFinished(KeptDownload& d, SourceWorker* worker, SourceWorker::Outcome outcome, qint64 retryMs);
    // A chunk of a run ended, whole or given back.
    void chunkEnded(KeptDownload& d, int chunk, bool whole);
    // A chunk whose bytes are good, or cannot be judged, is held.
    void hold(KeptDownload& d, int chunk);
    // The root of a chunk as hashed came: the chunk is judged, when the tree is here.
    void chunkRooted(qint32 id, int chunk, quint32 ticket, const QByteArray& root);
    // A chunk's bytes are not the file's: it is fetched again, and the source that alone sent
    // them is stopped and banned.
    void reject(KeptDownload& d, int chunk);
    // Stops and bans a source that sent wrong bytes, with the bytes of its not yet trusted.
    void banSource(KeptDownload& d, int source);
    // A tree a source sent: kept when it is the file's, and the chunks held so far checked.
    void takeTree(KeptDownload& d, const QByteArray& thex);
    void verifyAndFinish(KeptDownload& d);
    // The final check of a download told whether its file is good.
    void checked(qint32 id, bool good);
    bool openPartial(KeptDownload& d);
    // Stops a download the disk refused to write, with the state the error calls for.
    void failOnDisk(KeptDownload& d, int error);
    void report(KeptDownload& d);
    void saveState();
    void loadState();

    std::map<int32_t, std::unique_ptr<KeptDownload>> m_downloads;
    FinalCheck m_finalCheck;
    QString m_partials;
    QString m_downloadsFolder;
    int m_maxDownloads = 30;
    // Slots given since the last round began.
    int m_slotsTaken = 0;
    // The download bandwidth, shared by every source worker.
    RateLimiter m_limit;
    QTimer m_scheduler;
    KeptState m_state;
};

} // namespace gnutella
