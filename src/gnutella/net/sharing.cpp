// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/sharing.h"

#include "gnutella/net/dialling.h"
#include "gnutella/net/networkcontext.h"
#include "gnutella/net/ownaddress.h"
#include "gnutella/net/tlsupgrade.h"
#include "gnutella/protocol/qrp.h"
#include "gnutella/protocol/queryhit.h"
#include "gnutella/transfer/uploadsession.h"

#include <QFileInfo>
#include <QTcpSocket>
#include <algorithm>

namespace gnutella {

namespace {
// Our leaves' tables folded into one for the neighbour ultrapeers, as ultrapeers commonly do.
constexpr uint32_t kUltrapeerTableSize = 1u << 17;
// Leaves come and go in bursts, and a table comes in several messages: what changes within this
// goes out as one.
constexpr int kLeafChangesGatherMs = 1000;
} // namespace

Sharing::Sharing(NetworkContext& context, QObject* parent)
    : PeerFeature(parent), m_context(context), m_tableUpdate(this)
{
    m_tableUpdate.setSingleShot(true);
    connect(&m_tableUpdate, &QTimer::timeout, this, &Sharing::updateRouteTables);
    context.offer<Uploads>(*this);
}

Sharing::~Sharing()
{
    m_stopScan = true;
    if (m_scanner.joinable())
        m_scanner.join();
    // The uploads give their slots back while the slots still exist.
    qDeleteAll(findChildren<UploadSession*>(Qt::FindDirectChildrenOnly));
}

void Sharing::attach(IncomingConnections& incoming)
{
    incoming.add(requests());
}

IncomingConnections::Recogniser Sharing::requests()
{
    IncomingConnections::Recogniser recogniser;
    // After the requests to a push proxy, which are HTTP too.
    recogniser.turn = 50;
    recogniser.recognise = [](const QByteArray& start) {
        return IncomingConnections::isHttpRequest(start) ? IncomingConnections::Verdict::Mine
                                                         : IncomingConnections::Verdict::NotMine;
    };
    recogniser.take = [this](QTcpSocket* socket, const IncomingConnections::Head&) { serveUploads(socket); };
    return recogniser;
}

UploadSession* Sharing::serveUploads(QTcpSocket* socket)
{
    const NetworkSettings& settings = m_context.settings;
    UploadSession::Settings s;
    s.server = settings.userAgent;
    m_uploadSlots.setCount(settings.uploadSlots);
    m_uploadSlots.setPerAddress(settings.uploadSlotsPerAddress);
    m_uploadSlots.setRestMilliseconds(settings.slowUploadRestMilliseconds);
    s.uploadSlots = &m_uploadSlots;
    s.pollMinSeconds = settings.queuePollMinSeconds;
    s.pollMaxSeconds = settings.queuePollMaxSeconds;
    s.rateLimiter = &m_uploadLimit;
    // Under a tight bandwidth limit every upload is slow by our own choice, not the downloader's.
    s.rateFloorBytesPerSecond = settings.uploadRateFloorBytesPerSecond;
    if (settings.uploadBytesPerSecond > 0)
        s.rateFloorBytesPerSecond =
            int(std::min<qint64>(s.rateFloorBytesPerSecond,
                                 settings.uploadBytesPerSecond / (2 * std::max(settings.uploadSlots, 1))));
    s.rateWindowMilliseconds = settings.uploadRateWindowMilliseconds;
    s.upgradeToTls = [this](QTcpSocket& connection, const QByteArray& agreement) {
        return m_context.use<TlsUpgrade>().upgrade(connection, agreement);
    };
    s.browse = [this, socket](uint32_t ip, bool deflate) {
        QueryHitPayload self;
        const HostAddress own = m_context.use<OwnAddress>().ownNodeOn(*socket);
        self.ip = own.ip;
        self.port = own.port;
        self.needsPush = m_context.use<OwnAddress>().needsPush(own);
        self.tls = m_context.use<Dialling>().acceptsTls();
        self.speed = 1000;
        self.vendor = m_context.settings.vendor;
        self.serventGuid = m_context.serventGuid;
        return m_browseHost.answer(ip, deflate, self, m_context.shares.files());
    };
    auto* upload = new UploadSession(socket, m_context.shares, s, this);
    connect(upload, &UploadSession::finished, upload, &QObject::deleteLater);
    return upload;
}

std::vector<std::pair<QString, QByteArray>> Sharing::sharedFiles() const
{
    std::vector<std::pair<QString, QByteArray>> files;
    for (const SharedIndex::File& file : m_context.shares.files())
        files.emplace_back(file.name, file.sha1Urn);
    return files;
}

void Sharing::sharesChanged(const std::vector<std::pair<QString, QByteArray>>& before)
{
    if (sharedFiles() == before)
        return;
    ++m_tableVersion;
    updateRouteTables();
}

void Sharing::rescan()
{
    const auto before = sharedFiles();
    // No folder shares nothing, also when one was shared before.
    if (m_context.settings.sharedFolder.isEmpty())
        m_context.shares.clear();
    else
        m_context.shares.scan(m_context.settings.sharedFolder, nullptr, m_context.settings.shareSubfolders);
    sharesChanged(before);
}

void Sharing::rescanInBackground()
{
    const QString& folder = m_context.settings.sharedFolder;
    if (folder.isEmpty()) {
        // A scan under way is of a folder no longer shared: its result is not taken.
        m_stopScan = true;
        rescan();
        return;
    }
    if (m_scanning) {
        m_scanAgain = true;
        return;
    }
    if (m_scanner.joinable())
        m_scanner.join(); // it has handed over its result already
    m_scanning = true;
    m_stopScan = false;
    // The copy keeps the hashes and indexes found before, so only new files are read whole.
    m_scanner = std::thread(
        [this, found = m_context.shares, folder, subfolders = m_context.settings.shareSubfolders]() mutable {
            found.scan(folder, &m_stopScan, subfolders);
            const bool complete = !m_stopScan;
            QMetaObject::invokeMethod(
                this,
                [this, found = std::move(found), folder, complete]() mutable {
                    adoptShares(std::move(found), folder, complete);
                },
                Qt::QueuedConnection);
        });
}

void Sharing::adoptShares(SharedIndex found, const QString& folder, bool complete)
{
    m_scanning = false;
    const QString& shared = m_context.settings.sharedFolder;
    if (complete && folder == shared) {
        const auto before = sharedFiles();
        m_context.shares = std::move(found);
        sharesChanged(before);
    }
    if (std::exchange(m_scanAgain, false) || (!shared.isEmpty() && folder != shared))
        rescanInBackground();
}

void Sharing::fileLanded(const QString& path)
{
    // Compared as the file system sees them: the folder may be named with a link or a slash.
    const QString& shared = m_context.settings.sharedFolder;
    if (shared.isEmpty())
        return;
    const QString landedIn = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString sharedFolder = QFileInfo(shared).canonicalFilePath();
    if (landedIn == sharedFolder ||
        (m_context.settings.shareSubfolders && landedIn.startsWith(sharedFolder + QLatin1Char('/'))))
        rescanInBackground();
}

void Sharing::setUploadLimit(qint64 bytesPerSecond)
{
    m_context.settings.uploadBytesPerSecond = std::max<qint64>(bytesPerSecond, 0);
    m_uploadLimit.setRate(m_context.settings.uploadBytesPerSecond);
}

void Sharing::established(Peer& peer)
{
    // A leaf tells its ultrapeers which queries may reach it; an ultrapeer tells those of its
    // neighbours that exchange tables which may reach it or its leaves.
    if (!takesRouteTable(peer))
        return;
    sendRouteTable(peer, true);
    // A table made before the last change: the newer one follows when the peer takes it.
    if (peer.tableVersion != m_tableVersion && !m_tableUpdate.isActive())
        m_tableUpdate.start(kLeafChangesGatherMs);
}

void Sharing::closed(Peer& peer)
{
    if (m_context.settings.ultrapeer && !peer.ultrapeer && peer.table.received())
        leafTablesChanged();
}

bool Sharing::message(Peer& peer, const Message& message)
{
    // Query routing keeps the table; the neighbours hear of it once it has.
    if (message.header.type == RouteTable && m_context.settings.ultrapeer && !peer.ultrapeer)
        leafTablesChanged();
    return false;
}

bool Sharing::takesRouteTable(const Peer& peer) const
{
    return peer.ultrapeer && (!m_context.settings.ultrapeer || peer.exchangesTables);
}

QueryRouteTable Sharing::routeTable() const
{
    const bool ultrapeer = m_context.settings.ultrapeer;
    QueryRouteTable table(ultrapeer ? kUltrapeerTableSize : QueryRouteTable::DefaultSize);
    for (const SharedIndex::File& file : m_context.shares.files()) {
        table.addKeywords(file.name);
        table.addKeywords(SharedIndex::tagText(file.audio));
        table.addUrn(file.sha1Urn);
    }
    // A leaf whose table has not come yet gets every query from us, but its neighbours' share
    // of them waits for the table: any leaf of today sends one at once.
    if (ultrapeer)
        for (const auto& peer : m_context.peers)
            if (!peer->ultrapeer && peer->connection->isEstablished() && peer->table.received())
                table.merge(peer->table);
    return table;
}

const QList<Message>& Sharing::tableMessages(bool mayBeOlder)
{
    const bool ultrapeer = m_context.settings.ultrapeer;
    const bool current = m_made.made.isValid() && m_made.ultrapeer == ultrapeer;
    if (current &&
        (m_made.version == m_tableVersion || (mayBeOlder && !m_made.made.hasExpired(kLeafChangesGatherMs))))
        return m_made.messages;
    m_made.messages = routeTable().messages();
    m_made.version = m_tableVersion;
    m_made.ultrapeer = ultrapeer;
    m_made.made.start();
    return m_made.messages;
}

void Sharing::sendRouteTable(Peer& peer, bool mayBeOlder)
{
    // Kept messages go out under new GUIDs, as a peer may hold the GUIDs it has seen.
    for (Message message : tableMessages(mayBeOlder)) {
        message.header.guid = NewGuid();
        peer.connection->send(message);
    }
    peer.tableVersion = m_made.version;
    peer.tableSent.start();
}

void Sharing::updateRouteTables()
{
    qint64 soonest = -1;
    for (const auto& peer : m_context.peers) {
        if (!peer->connection->isEstablished() || !takesRouteTable(*peer) ||
            peer->tableVersion == m_tableVersion)
            continue;
        const qint64 wait = peer->tableSent.isValid()
                                ? m_context.settings.routeTableResendMilliseconds - peer->tableSent.elapsed()
                                : 0;
        if (wait > 0) {
            soonest = soonest < 0 ? wait : std::min(soonest, wait);
            continue;
        }
        sendRouteTable(*peer, false);
    }
    if (soonest >= 0 && !m_tableUpdate.isActive())
        m_tableUpdate.start(int(soonest));
}

void Sharing::leafTablesChanged()
{
    ++m_tableVersion;
    if (!m_tableUpdate.isActive())
        m_tableUpdate.start(kLeafChangesGatherMs);
}

} // namespace gnutella
