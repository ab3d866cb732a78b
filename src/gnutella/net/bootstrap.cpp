// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/bootstrap.h"

#include "gnutella/net/clock.h"
#include "gnutella/net/networkwatch.h"

#include "gnutella/protocol/ggep.h"
#include "gnutella/protocol/messageheader.h"
#include "gnutella/protocol/pong.h"
#include "gnutella/protocol/wire.h"

#include <QDateTime>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUdpSocket>
#include <QUrlQuery>

namespace gnutella {

const QStringList Bootstrap::SeedUdpCaches = {
    QStringLiteral("2.uhc.gtk-gnutella.nl:4876"), QStringLiteral("1.uhc.gtk-gnutella.nl:19104"),
    QStringLiteral("useast.gnutella.dyslexicfish.net:3558"),
    QStringLiteral("uswest.gnutella.dyslexicfish.net:3558"),
    QStringLiteral("uk.gnutella.dyslexicfish.net:3558"),
    QStringLiteral("au.gnutella.dyslexicfish.net:3558")};
const QStringList Bootstrap::SeedWebCaches = {QStringLiteral("http://midian.jayl.de/g2/bazooka.php"),
                                              QStringLiteral("http://bj.ddns.net/beacon/gwc.php"),
                                              QStringLiteral("http://gweb3.4octets.co.uk/gwc.php")};

namespace {
constexpr qint64 kMaxAnswerBytes = 64 * 1024;
constexpr int kTimeoutMs = 15000;
constexpr int kMaxWebCachesPerRound = 3;
} // namespace

Bootstrap::Bootstrap(HostCache& cache, QByteArray vendor, QByteArray version, QObject* parent)
    : QObject(parent), m_cache(cache), m_vendor(std::move(vendor)), m_version(std::move(version))
{
    connect(&m_probe, &NameProbe::answered, this, &Bootstrap::networkCameUp);
}

Bootstrap::~Bootstrap() = default;

void Bootstrap::run()
{
    if (m_pending > 0 || !m_schedule.due(now()))
        return;
    if (!m_watch) {
        m_watch = std::make_unique<NetworkWatch>();
        connect(m_watch.get(), &NetworkWatch::mayHaveComeUp, this, &Bootstrap::networkCameUp);
    }
    m_schedule.started(now());
    m_probe.stop();
    m_unresolved.clear();
    m_answered = 0;
    m_silent = 0;
    if (!m_udp) {
        m_udp = std::make_unique<QUdpSocket>();
        m_udp->bind(QHostAddress::AnyIPv4, 0);
        connect(m_udp.get(), &QUdpSocket::readyRead, this, &Bootstrap::readDatagrams);
    }
    // Held open while the round's asks go out, so that none that ends at once ends the round.
    ++m_pending;
    for (const QString& cache : udpCaches)
        pingUdpCache(cache);
    QStringList webCaches = m_cache.webCaches();
    if (webCaches.isEmpty())
        webCaches = SeedWebCaches;
    for (const QString& url : webCaches.mid(0, kMaxWebCachesPerRound))
        askWebCache(url);
    done(Reach::Unreached);
}

bool Bootstrap::offline() const
{
    return m_watch && m_watch->systemSaysOffline();
}

void Bootstrap::networkCameUp()
{
    m_schedule.networkCameUp(now());
    m_cache.forgetFailures();
    emit networkMayBeUp();
}

void Bootstrap::readDatagrams()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_asked.removeIf([now](QHash<quint64, qint64>::iterator asked) { return now - asked.value() > AnswerWindowMs; });
    while (m_udp->hasPendingDatagrams()) {
        QByteArray datagram(qsizetype(std::clamp<qint64>(m_udp->pendingDatagramSize(), 0, 65536)), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        m_udp->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        // Only the caches we asked lately answer; anyone else's pongs would fill the cache
        // with hosts of the sender's choosing.
        if (!m_asked.contains(quint64(sender.toIPv4Address()) << 16 | senderPort))
            continue;
        ReadUdpPong(datagram, m_cache);
        if (m_pending > 0)
            ++m_answered;
        else
            m_schedule.answeredLate();
    }
}

void Bootstrap::done(Reach reach)
{
    // A UDP cache sent its ping counts as silent until its pong comes.
    m_silent += reach == Reach::Silent;
    m_answered += reach == Reach::Answered;
    if (--m_pending > 0)
        return;
    using Outcome = RoundSchedule::Outcome;
    const Outcome outcome = m_answered > 0 ? Outcome::Answered
                            : m_silent > 0 ? Outcome::Silent
                                           : Outcome::NoNetwork;
    m_schedule.ended(outcome, now());
    if (outcome == Outcome::NoNetwork)
        m_probe.start(m_unresolved);
    emit finished();
}

void Bootstrap::pingUdpCache(const QString& hostPort)
{
    const QString host = hostPort.section(QLatin1Char(':'), 0, 0);
    const quint16 port = quint16(hostPort.section(QLatin1Char(':'), 1, 1).toUInt());
    ++m_pending;
    QHostInfo::lookupHost(host, this, [this, host, port](const QHostInfo& info) {
        if (info.error() != QHostInfo::NoError)
            m_unresolved << host;
        for (const QHostAddress& address : info.addresses()) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // A ping asking for cached pongs (GGEP "SCP"), one datagram; none leaves without a route.
            const QByteArray payload = EncodeGgep({{"SCP", QByteArray(1, '\x01')}});
            if (m_udp->writeDatagram(Message{{NewGuid(), Ping, 1, 0, 0}, payload}.encode(), address, port) <
                0)
                break;
            m_asked.insert(quint64(address.toIPv4Address()) << 16 | port, QDateTime::currentMSecsSinceEpoch());
            done(Reach::Silent);
            return;
        }
        done(Reach::Unreached);
    });
}

void Bootstrap::askWebCache(const QString& url)
{
    if (!m_web)
        m_web = std::make_unique<QNetworkAccessManager>();
    QUrl address(url);
    if (address.scheme() != QLatin1String("http"))
        return;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("get"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("net"), QStringLiteral("gnutella"));
    query.addQueryItem(QStringLiteral("client"), QString::fromLatin1(m_vendor));
    query.addQueryItem(QStringLiteral("version"), QString::fromLatin1(m_version));
    address.setQuery(query);
    QNetworkRequest request(address);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_web->get(request);
    ++m_pending;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxAnswerBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, host = address.host()] {
        reply->deleteLater();
        // Only hosts or caches count as an answer: a captive portal's page is not one.
        if (reply->error() == QNetworkReply::NoError &&
            ReadWebCacheAnswer(reply->read(kMaxAnswerBytes), m_cache) > 0)
            done(Reach::Answered);
        else if (reply->error() == QNetworkReply::HostNotFoundError) {
            m_unresolved << host;
            done(Reach::Unreached);
        } else if (reply->error() == QNetworkReply::UnknownNetworkError)
            done(Reach::Unreached); // no route to it
        else
            done(Reach::Silent);
    });
}

int Bootstrap::ReadWebCacheAnswer(const QByteArray& body, HostCache& cache)
{
    QByteArray text = body.left(kMaxAnswerBytes);
    text.replace('\r', '\n');
    int lines = 0;
    int named = 0;
    for (const QByteArray& raw : text.split('\n')) {
        if (++lines > 2000)
            break;
        const QByteArray line = raw.trimmed();
        const QList<QByteArray> fields = line.split('|');
        if (fields.size() >= 2 && fields[0].toLower() == "h") {
            if (const auto host = ParseHostAddress(fields[1])) {
                cache.add(HostCache::Ultrapeers, *host);
                ++named;
            }
        } else if (fields.size() >= 2 && fields[0].toLower() == "u") {
            const QString url = QString::fromLatin1(fields[1].trimmed());
            if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) && url.size() < 512) {
                cache.addWebCache(url);
                ++named;
            }
        } else if (const auto host = ParseHostAddress(line)) {
            cache.add(HostCache::Ultrapeers, *host); // a version 1 host file
            ++named;
        }
    }
    return named;
}

void Bootstrap::ReadUdpPong(const QByteArray& datagram, HostCache& cache)
{
    const auto header = MessageHeader::decode(datagram.constData(), datagram.size());
    if (!header || header->type != Pong || header->length != uint32_t(datagram.size() - MessageHeader::Size))
        return;
    const auto pong = PongPayload::decode(datagram.mid(MessageHeader::Size));
    if (!pong)
        return;
    if (pong->ip != 0 && pong->port != 0)
        cache.add(HostCache::Hosts, HostAddress{pong->ip, pong->port});
    for (const GgepExtension& e : pong->ggep) {
        if (e.id != "IPP")
            continue;
        for (qsizetype at = 0; at + 6 <= e.data.size() && at < 6 * 200; at += 6) {
            const HostAddress host{big32(e.data.constData() + at), little16(e.data.constData() + at + 4)};
            if (host.ip != 0 && host.port != 0)
                cache.add(HostCache::Ultrapeers, host);
        }
    }
}

} // namespace gnutella
