#include "gnutella/net/sharing.h"

#include "gnutella/net/networkcontext.h"
#include "gnutella/protocol/qrp.h"
#include "gnutella/protocol/queryhit.h"
#include "gnutella/transfer/uploadsession.h"

#include <QFileInfo>
#include <QTcpSocket>
#include <algorithm>

namespace gnutella {

namespace {
// An ultrapeer takes two table resets a minute from a leaf: a new table goes at most this often.
constexpr qint64 kTableResendMs = 31 * 1000;
} // namespace

Sharing::Sharing(NetworkContext& context, QObject* parent)
    : PeerFeature(parent), m_context(context), m_tableUpdate(this)
{
    m_tableUpdate.setSingleShot(true);
    connect(&m_tableUpdate, &QTimer::timeout, this, &Sharing::updateRouteTables);
}

Sharing::~Sharing()
{
    m_stopScan = true;
    if (m_scanner.joinable())
        m_scanner.join();
    // The uploads give their slots back while the slots still exist.
    qDeleteAll(findChildren<UploadSession*>(Qt::FindDirectChildrenOnly));
}

IncomingConnections::Recogniser Sharing::requests()
{
    IncomingConnections::Recogniser recogniser;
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
    s.browse = [this, socket](uint32_t ip, bool deflate) {
        QueryHitPayload self;
        const HostAddress own = m_context.ownNodeOn(*socket);
        self.ip = own.ip;
        self.port = own.port;
        self.needsPush = m_context.needsPush(own);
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
    ++m_sharesVersion;
    if (!m_context.settings.ultrapeer)
        updateRouteTables();
}

void Sharing::rescan()
{
    const auto before = sharedFiles();
    // No folder shares nothing, also when one was shared before.
    if (m_context.settings.sharedFolder.isEmpty())
        m_context.shares.clear();
    else
        m_context.shares.scan(m_context.settings.sharedFolder);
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
    m_scanner = std::thread([this, found = m_context.shares, folder]() mutable {
        found.scan(folder, &m_stopScan);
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
    if (!shared.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() ==
                                 QFileInfo(shared).canonicalFilePath())
        rescanInBackground();
}

void Sharing::setUploadLimit(qint64 bytesPerSecond)
{
    m_context.settings.uploadBytesPerSecond = std::max<qint64>(bytesPerSecond, 0);
    m_uploadLimit.setRate(m_context.settings.uploadBytesPerSecond);
}

void Sharing::established(Peer& peer)
{
    // A leaf tells its ultrapeer which queries may reach it.
    if (!m_context.settings.ultrapeer && peer.ultrapeer)
        sendRouteTable(peer);
}

void Sharing::sendRouteTable(Peer& peer)
{
    QueryRouteTable table;
    for (const SharedIndex::File& file : m_context.shares.files()) {
        table.addKeywords(file.name);
        table.addUrn(file.sha1Urn);
    }
    for (const Message& message : table.messages())
        peer.connection->send(message);
    peer.tableVersion = m_sharesVersion;
    peer.tableSent.start();
}

void Sharing::updateRouteTables()
{
    qint64 soonest = -1;
    for (const auto& peer : m_context.peers) {
        if (!peer->connection->isEstablished() || !peer->ultrapeer || peer->tableVersion == m_sharesVersion)
            continue;
        const qint64 wait = peer->tableSent.isValid() ? kTableResendMs - peer->tableSent.elapsed() : 0;
        if (wait <= 0)
            sendRouteTable(*peer);
        else
            soonest = soonest < 0 ? wait : std::min(soonest, wait);
    }
    if (soonest >= 0 && !m_tableUpdate.isActive())
        m_tableUpdate.start(int(soonest));
}

} // namespace gnutella
