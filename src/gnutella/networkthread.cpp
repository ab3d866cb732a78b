// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/networkthread.h"

#include "gnutella/net/clock.h"

#include <QMetaObject>
#include <QTcpSocket>
#include <algorithm>

NetworkThread::NetworkThread()
    : m_engine(std::make_unique<gnutella::NetworkEngine>(m_cache)),
      m_downloads(std::make_unique<gnutella::DownloadManager>())
{
    qRegisterMetaType<gnutella::TransferFigures>();
    m_thread.setObjectName(QStringLiteral("Gnutella network"));
    // The engine, its timer and everything it creates later live on the network thread.
    m_engine->moveToThread(&m_thread);
    m_downloads->moveToThread(&m_thread);
    m_anchor.moveToThread(&m_thread);
    // Firewalled sources: the downloads ask for pushes, and the connections they bring are theirs.
    m_downloads->requestPush = [this](const QByteArray& serventGuid, uint32_t index) {
        return m_engine->sendPush(serventGuid, index);
    };
    // Sources that take TLS are fetched from over TLS; one that breaks the TLS handshake is
    // fetched from in plain.
    m_downloads->dial = [this](const gnutella::HostAddress& host) { return m_engine->dial(host); };
    m_downloads->tlsRefused = [this](const gnutella::HostAddress& host) { m_cache.failedTls(host); };
    m_engine->givHandler = [this](const gnutella::GivLine& giv, QTcpSocket* socket) {
        if (m_downloads)
            m_downloads->takeGiv(giv, socket);
        else
            socket->deleteLater();
    };
    QObject::connect(m_engine.get(), &gnutella::NetworkEngine::nodesChanged, m_engine.get(),
                     [this](int count) { m_nodes = count; }, Qt::DirectConnection);
    QObject::connect(
        m_engine.get(), &gnutella::NetworkEngine::reachabilityChanged, m_engine.get(),
        [this] {
            m_port = m_engine->listenPort(); // the engine may have begun listening by itself
            m_firewalled = m_engine->firewalled();
            m_externalIp = m_engine->externalIp();
            m_externalPort = m_engine->externalPort();
            QStringList proxies;
            for (const gnutella::HostAddress& proxy : m_engine->pushProxies())
                proxies << proxy.text();
            const std::lock_guard lock(m_proxiesLock);
            m_pushProxies = proxies.join(QLatin1Char('\n'));
        },
        Qt::DirectConnection);
    QObject::connect(
        m_engine.get(), &gnutella::NetworkEngine::statusChanged, m_engine.get(),
        [this] {
            m_nextRoundAt = m_engine->nextRoundAt();
            m_status = m_engine->status();
        },
        Qt::DirectConnection);
    // A finished download in the shared folder is shared at once.
    QObject::connect(
        m_downloads.get(), &gnutella::DownloadManager::landed, m_engine.get(),
        [this](const QString& path) { m_engine->fileLanded(path); }, Qt::DirectConnection);
    m_thread.start();
}

QString NetworkThread::externalAddress() const
{
    const uint32_t ip = m_externalIp.load();
    return ip ? gnutella::HostAddress{ip, m_externalPort.load()}.text() : QString();
}

int NetworkThread::secondsToNextRound() const
{
    const qint64 at = m_nextRoundAt.load();
    if (at == 0)
        return -1;
    // Rounded up, so that "0 s" shows only once the round is due.
    return int(std::max<qint64>(0, (at - gnutella::now() + 999) / 1000));
}

QString NetworkThread::pushProxies() const
{
    const std::lock_guard lock(m_proxiesLock);
    return m_pushProxies;
}

NetworkThread::~NetworkThread()
{
    // The engine goes on its own thread, which then ends.
    QMetaObject::invokeMethod(&m_anchor, [this] {
        m_downloads.reset();
        m_engine.reset();
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void NetworkThread::post(Work work)
{
    QMetaObject::invokeMethod(
        &m_anchor, [this, work = std::move(work)] { work(*m_engine, m_cache); },
        Qt::QueuedConnection);
}

void NetworkThread::wait(const Work& work)
{
    QMetaObject::invokeMethod(&m_anchor, [this, &work] { work(*m_engine, m_cache); },
                              Qt::BlockingQueuedConnection);
}

void NetworkThread::post(TransferWork work)
{
    QMetaObject::invokeMethod(
        &m_anchor, [this, work = std::move(work)] { work(*m_downloads); }, Qt::QueuedConnection);
}

void NetworkThread::wait(const TransferWork& work)
{
    QMetaObject::invokeMethod(&m_anchor, [this, &work] { work(*m_downloads); },
                              Qt::BlockingQueuedConnection);
}
