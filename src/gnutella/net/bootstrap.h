// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/hostcache.h"
#include "gnutella/net/nameprobe.h"
#include "gnutella/net/roundschedule.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QUdpSocket;

namespace gnutella {

class NetworkWatch;

// Refills an empty host cache: UDP host caches are pinged for packed host lists, then web
// caches (GWebCache, version 2 requests) are asked for hosts and further caches. The built-in
// seeds are used only where the cache holds no web caches of its own. Each round is bounded in
// size and time; after a round some cache answered, the next is a few minutes away, and after
// one that reached nobody it comes soon, sooner still when the network is heard coming up. After
// a round whose names did not resolve, one of them is looked up every few seconds, so that the
// resolver coming back brings the next round forward even where no route changed.
class Bootstrap final : public QObject {
    Q_OBJECT
public:
    static const QStringList SeedUdpCaches;
    static const QStringList SeedWebCaches;

    Bootstrap(HostCache& cache, QByteArray vendor, QByteArray version, QObject* parent = nullptr);
    ~Bootstrap() override;

    // The UDP host caches pinged each round ("host:port").
    QStringList udpCaches = SeedUdpCaches;
    // How long a UDP host cache's answer is awaited: datagrams from hosts not asked in that
    // time are dropped unread.
    static constexpr qint64 AnswerWindowMs = 60 * 1000;

    // Starts a round unless one is under way or the next is not due yet.
    void run();
    bool running() const { return m_pending > 0; }
    // How the last round ended, and when the next may start (ms of the engine's clock).
    RoundSchedule::Outcome lastOutcome() const { return m_schedule.last(); }
    qint64 nextRoundAt() const { return m_schedule.nextAt(); }
    // Whether the system says there is no network at all.
    bool offline() const;
    // The waits after rounds that reached no cache (empty: the usual ones).
    void setRetryWaits(const QList<qint64>& waitsMs) { m_schedule.setRetryWaits(waitsMs); }
    // Whether the names of a round that did not resolve are being looked up again; stopped
    // when hosts are no longer wanted (a node connected, the engine stopped).
    bool probing() const { return m_probe.probing(); }
    void stopProbing() { m_probe.stop(); }

    // Parsers of what caches answer, for tests and fuzzing: a web cache's lines (giving the
    // count of hosts and caches they named), and a UDP pong's packed host list.
    static int ReadWebCacheAnswer(const QByteArray& body, HostCache& cache);
    static void ReadUdpPong(const QByteArray& datagram, HostCache& cache);

signals:
    void finished();
    // The network may have come up: hosts and a round are worth trying at once.
    void networkMayBeUp();

private:
    void pingUdpCache(const QString& hostPort);
    void readDatagrams();
    void askWebCache(const QString& url);
    void networkCameUp();
    // One cache of the round is done with: it answered, stayed silent, or was never reached
    // (its name did not resolve, or no route leads to it).
    enum class Reach { Answered, Silent, Unreached };
    void done(Reach reach);

    HostCache& m_cache;
    QByteArray m_vendor;
    QByteArray m_version;
    std::unique_ptr<QNetworkAccessManager> m_web;
    std::unique_ptr<QUdpSocket> m_udp;
    std::unique_ptr<NetworkWatch> m_watch;
    RoundSchedule m_schedule;
    NameProbe m_probe;
    QStringList m_unresolved; // names of this round that did not resolve, in the order they failed
    int m_answered = 0; // caches of this round that answered, and that stayed silent
    int m_silent = 0;
    // When each UDP host cache (IPv4 << 16 | port) was last pinged.
    QHash<quint64, qint64> m_asked;
    int m_pending = 0;
};

} // namespace gnutella
