// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/hostcache.h"
#include "gnutella/net/networkengine.h"
#include "gnutella/transfer/downloadmanager.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The engine's network work runs on a thread of its own, so no peer can hold up the
// user-interface thread. Calls from the automation objects are handed over to that thread:
// most without waiting, file work (host caches, listening) waiting for its result. The node
// count and the listening port are kept as figures that any thread may read.
class NetworkThread final {
public:
    NetworkThread();
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    using Work = std::function<void(gnutella::NetworkEngine&, gnutella::HostCache&)>;
    using TransferWork = std::function<void(gnutella::DownloadManager&)>;
    void post(TransferWork work);
    void wait(const TransferWork& work);
    gnutella::DownloadManager* downloads() const { return m_downloads.get(); }
    // Runs work on the network thread after the current call.
    void post(Work work);
    // Runs work on the network thread and waits for it.
    void wait(const Work& work);

    int nodeCount() const { return m_nodes.load(); }
    quint16 listenPort() const { return m_port.load(); }
    // Whether hosts outside cannot connect to us, and the address they would use ("" unknown).
    bool firewalled() const { return m_firewalled.load(); }
    QString externalAddress() const;
    // Our push proxies, one "a.b.c.d:port" a line, and the pushes proxies took for us.
    QString pushProxies() const;
    quint64 proxiedPushes() const { return m_engine->proxiedPushes(); }
    // Why no peer is connected yet, and the whole seconds until the host caches are asked next
    // (-1 when no round is ahead).
    NetworkStatus status() const { return m_status.load(); }
    int secondsToNextRound() const;
    void setListenPort(quint16 port) { m_port = port; }

    // For connecting to its signals, which arrive queued on the receiver's thread.
    gnutella::NetworkEngine* engine() const { return m_engine.get(); }

private:
    gnutella::HostCache m_cache;
    std::unique_ptr<gnutella::NetworkEngine> m_engine;
    std::unique_ptr<gnutella::DownloadManager> m_downloads;
    // Runs the handed-over work on the network thread.
    QObject m_anchor;
    QThread m_thread;
    std::atomic<int> m_nodes{0};
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_firewalled{true};
    std::atomic<uint32_t> m_externalIp{0};
    std::atomic<quint16> m_externalPort{0};
    std::atomic<NetworkStatus> m_status{NetworkStatus::NotConnecting};
    std::atomic<qint64> m_nextRoundAt{0};
    mutable std::mutex m_proxiesLock;
    QString m_pushProxies;
};
