// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/download.h"

#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/messageheader.h"
#include "gnutella/transfer/safename.h"

#include <QDateTime>
#include <algorithm>

namespace {

using gnutella::DownloadManager;
using gnutella::Transfer;

// The state the client reads for a transfer's figures.
DownloadState clientState(const gnutella::TransferFigures& f)
{
    switch (f.state) {
    case Transfer::Complete:
        return DownloadState::Complete;
    case Transfer::Paused:
        return DownloadState::Paused;
    case Transfer::DiskFull:
        return DownloadState::DiskFull;
    case Transfer::NotWritable:
        return DownloadState::NotWritable;
    // Every source failed: it waits for new ones.
    case Transfer::Failed:
        return DownloadState::Queued;
    default: break;
    }
    if (f.queued)
        return DownloadState::Queued;
    return f.state == Transfer::Receiving ? DownloadState::Receiving : DownloadState::Pending;
}

void applyFigures(EngineState::DownloadRecord& record, const gnutella::TransferFigures& f)
{
    record.state = clientState(f);
    record.size = int32_t(std::min<int64_t>(f.size, INT32_MAX));
    record.received = int32_t(std::min<int64_t>(f.received, INT32_MAX));
    record.hostsKnown = f.hostsKnown;
    record.hostsActive = f.hostsActive;
    record.rate = f.rate;
    record.secondsLeft = f.secondsLeft;
    record.partialPath = f.partialPath;
    record.finalName = f.finalName;
    record.queuePosition = f.queuePosition;
    record.queueHost = f.queueHost;
    record.nextTryAt = f.nextTryAt;
}

} // namespace

Download::Download(std::shared_ptr<EngineState> state)
    : m_state(std::move(state)), m_events(events(QUuid(QLatin1String(DownloadEvent::Iid))))
{
    method(DownloadMember::Ids, 0, [this](const Args&) {
        QList<int32_t> ids;
        for (const auto& [id, record] : m_state->downloads)
            ids << id;
        return Variant(ids);
    });
    method(DownloadMember::State, 1, [this](const Args& a) {
        auto& record = download(a[0].toInt());
        if (record.state == DownloadState::Complete) {
            record.completionRead = true;
            return Variant(int32_t(record.state));
        }
        return Variant(int32_t(record.paused ? DownloadState::Paused : record.state));
    });
    method(DownloadMember::FileName, 1, [this](const Args& a) {
        const auto& record = download(a[0].toInt());
        return Variant(record.finalName.isEmpty() ? record.fileName : record.finalName);
    });
    method(DownloadMember::Folder, 1,
           [this](const Args& a) { return Variant(download(a[0].toInt()).folder); });
    method(DownloadMember::PartialPath, 1,
           [this](const Args& a) { return Variant(download(a[0].toInt()).partialPath); });
    method(DownloadMember::Received, 1,
           [this](const Args& a) { return Variant(download(a[0].toInt()).received); });
    method(DownloadMember::Size, 1, [this](const Args& a) { return Variant(download(a[0].toInt()).size); });
    method(DownloadMember::HostsKnown, 1,
           [this](const Args& a) { return Variant(download(a[0].toInt()).hostsKnown); });
    method(DownloadMember::HostsActive, 1,
           [this](const Args& a) { return Variant(download(a[0].toInt()).hostsActive); });
    method(DownloadMember::Rate, 1, [this](const Args& a) { return Variant(download(a[0].toInt()).rate); });
    method(DownloadMember::SecondsLeft, 1,
           [this](const Args& a) { return Variant(download(a[0].toInt()).secondsLeft); });
    // Housekeeping after the client took a completed file: completed downloads whose completion
    // the client has read are forgotten here and in the transfers' state file. One it has not
    // read yet stays, so an event still on its way finds it.
    method(DownloadMember::ForgetCompleted, 0, [this](const Args&) {
        for (auto it = m_state->downloads.begin(); it != m_state->downloads.end();) {
            if (it->second.state == DownloadState::Complete && it->second.completionRead) {
                m_state->network->post([id = it->first](DownloadManager& m) { m.remove(id); });
                it = m_state->downloads.erase(it);
            } else {
                ++it;
            }
        }
        return Variant();
    });
    // Resumes a paused download, or tries a failed one again. The client hears of it again
    // with its next progress and at the latest with its completion; one that completed while
    // paused is reported at once.
    method(DownloadMember::Resume, 1, [this](const Args& a) {
        const int32_t id = a[0].toInt();
        auto& record = download(id);
        const bool failed =
            record.state == DownloadState::DiskFull || record.state == DownloadState::NotWritable;
        if (!record.paused && !failed)
            return Variant();
        record.paused = false;
        if (record.state == DownloadState::Complete) {
            raiseUpdate(id);
            return Variant();
        }
        record.state = DownloadState::Pending;
        record.hostsActive = 0;
        record.rate = 0;
        m_state->network->post([id](DownloadManager& m) { m.resume(id); });
        return Variant();
    });
    // Pauses it: the client set the row itself and hears nothing more of it until a resume.
    method(DownloadMember::Pause, 1, [this](const Args& a) {
        const int32_t id = a[0].toInt();
        auto& record = download(id);
        if (record.state != DownloadState::Complete && !record.paused) {
            record.paused = true;
            record.hostsActive = 0;
            record.rate = 0;
            m_state->network->post([id](DownloadManager& m) { m.pause(id); });
        }
        return Variant();
    });
    // Removes the download and deletes its partial file.
    method(DownloadMember::Remove, 1, [this](const Args& a) {
        const int32_t id = a[0].toInt();
        download(id);
        m_state->downloads.erase(id);
        m_state->network->post([id](DownloadManager& m) { m.remove(id); });
        return Variant();
    });
    // More hosts: the network is asked for the file's SHA-1; hits for it add sources.
    method(DownloadMember::FindMoreHosts, 1, [this](const Args& a) {
        askForSources(download(a[0].toInt()).urn);
        return Variant();
    });
    // A download by SHA-1 (urn, name, size), as a magnet link names a file.
    method(DownloadMember::StartByUrn, 3, [this](const Args& a) {
        return Variant(startByUrn(a[0].toString().toLatin1(), a[1].toString(), a[2].toInt()));
    });
    // The download's SHA-1 as "urn:sha1:...", or "" when unknown.
    method(DownloadMember::Sha1Urn, 1,
           [this](const Args& a) { return Variant(QString::fromLatin1(download(a[0].toInt()).urn)); });
    method(DownloadMember::QueuePosition, 1,
           [this](const Args& a) { return Variant(download(a[0].toInt()).queuePosition); });
    method(DownloadMember::QueueHost, 1,
           [this](const Args& a) { return Variant(download(a[0].toInt()).queueHost); });
    method(DownloadMember::SecondsToNextTry, 1, [this](const Args& a) {
        const qint64 at = download(a[0].toInt()).nextTryAt;
        if (at == 0)
            return Variant(int32_t(-1));
        const qint64 ms = std::max<qint64>(at - QDateTime::currentMSecsSinceEpoch(), 0);
        return Variant(int32_t(std::min<qint64>((ms + 999) / 1000, INT32_MAX)));
    });
}

void Download::askForSources(const QByteArray& urn)
{
    if (!urn.isEmpty())
        m_state->network->post(
            [urn](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.query(QString(), {urn}); });
}

int32_t Download::startByUrn(const QByteArray& urn, const QString& name, int32_t size)
{
    static const QByteArray prefix = "urn:sha1:";
    const QByteArray base32 = urn.mid(prefix.size());
    const std::optional<QByteArray> digest = gnutella::Base32Decode(base32);
    if (!urn.toLower().startsWith(prefix) || base32.size() != 32 || !digest || digest->size() != 20)
        throw EngineFailure{QStringLiteral("Not a SHA-1 urn: %1").arg(QString::fromLatin1(urn.left(64)))};
    const QByteArray wanted = prefix + gnutella::Base32Encode(*digest);
    for (const auto& [id, record] : m_state->downloads)
        if (record.urn.compare(wanted, Qt::CaseInsensitive) == 0)
            return id;
    // A file known by its SHA-1 alone, with no host offering it yet.
    EngineState::ResultRecord file;
    file.fileName = gnutella::PlainName(name);
    if (file.fileName.isEmpty())
        file.fileName = QString::fromLatin1(wanted.mid(prefix.size()));
    file.size = std::max(size, 0);
    file.hosts = 0;
    file.sha1Urn = wanted;
    const int32_t id = start(file);
    askForSources(wanted);
    return id;
}

void Download::init()
{
    const std::weak_ptr<Download> self = weak_from_this();
    QObject::connect(m_state->network->downloads(), &DownloadManager::changed, m_state.get(),
                     [self](const gnutella::TransferFigures& figures) {
                         if (const auto alive = self.lock())
                             alive->figuresArrived(figures);
                     });
}

void Download::figuresArrived(const gnutella::TransferFigures& f)
{
    const auto found = m_state->downloads.find(f.id);
    if (found == m_state->downloads.end())
        return;
    EngineState::DownloadRecord& record = found->second;
    // Figures sent before a resume reached the transfers still say paused.
    if (!record.paused && f.state == Transfer::Paused)
        return;
    const EngineState::DownloadRecord before = record;
    applyFigures(record, f);
    if (record.paused)
        return; // kept quietly until the client resumes it
    // Progress is reported when bytes arrive, and figures of a receiving download when they
    // change; a state the client shows by itself is reported when it is entered. A download
    // that is only waiting or connecting is not reported, so its row stays as it is.
    const bool moved = record.received != before.received;
    const bool entered = record.state != before.state && record.state != DownloadState::Pending &&
                         record.state != DownloadState::Receiving;
    const bool receiving =
        record.state == DownloadState::Receiving && before.state == DownloadState::Receiving &&
        (record.rate != before.rate || record.hostsActive != before.hostsActive ||
         record.hostsKnown != before.hostsKnown || record.secondsLeft != before.secondsLeft);
    if (moved || entered || receiving)
        raiseUpdate(f.id);
}

int32_t Download::start(const EngineState::ResultRecord& result, const QString& folder)
{
    const int32_t id = m_state->newId();
    auto& record = m_state->downloads[id];
    record.fileName = result.fileName;
    record.size = result.size;
    record.hostsKnown = result.hosts;
    record.urn = result.sha1Urn;
    record.folder = gnutella::SafeFolder(folder);
    gnutella::Transfer transfer;
    transfer.id = id;
    transfer.name = result.fileName;
    transfer.size = result.size;
    transfer.urn = result.sha1Urn;
    transfer.folder = record.folder;
    transfer.tigerRoot = result.tigerRoot;
    transfer.sources = result.offers;
    m_state->network->post([transfer](DownloadManager& m) { m.add(transfer); });
    return id;
}

void Download::adoptKept()
{
    std::vector<gnutella::TransferFigures> kept;
    struct Kept {
        int32_t id;
        QString name;
        QByteArray urn;
        QString folder;
    };
    std::vector<Kept> names;
    m_state->network->wait([&](DownloadManager& m) {
        kept = m.figures();
        for (const auto& f : kept)
            if (const gnutella::Transfer* t = m.find(f.id))
                names.push_back({f.id, t->name, t->urn, t->folder});
    });
    for (const Kept& about : names) {
        if (m_state->downloads.count(about.id))
            continue;
        m_state->reserveId(about.id);
        auto& record = m_state->downloads[about.id];
        record.fileName = about.name;
        record.urn = about.urn;
        record.folder = about.folder;
    }
    for (const auto& f : kept) {
        auto& record = m_state->downloads[f.id];
        applyFigures(record, f);
        record.paused = f.state == Transfer::Paused;
    }
}

EngineState::DownloadRecord& Download::download(int32_t downloadId)
{
    const auto found = m_state->downloads.find(downloadId);
    if (found == m_state->downloads.end())
        throw EngineFailure{QStringLiteral("No download %1").arg(downloadId)};
    return found->second;
}

void Download::raiseUpdate(int32_t downloadId)
{
    const std::weak_ptr<Download> self = weak_from_this();
    m_state->post([self, downloadId] {
        const auto alive = self.lock();
        if (!alive)
            return;
        // Paused or removed since the event was queued: the client hears nothing of it.
        const auto found = alive->m_state->downloads.find(downloadId);
        if (found == alive->m_state->downloads.end() || found->second.paused)
            return;
        alive->m_events.fire(DownloadEvent::OnUpdate, {downloadId});
    });
}
