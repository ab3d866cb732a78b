// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QObject>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace gnutella {

// Keeps the listening port open on the home router, so hosts outside can connect to us: it
// tries UPnP IGD first, then NAT-PMP, renews the mapping before its lease ends and removes it
// when stopped. Routers are slow or silent, so all of it runs on the mapper's own thread and
// the results come back as signals; nothing here ever blocks the caller's thread except
// stop(), which waits at most for the removal of the mapping.
class PortMapper final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int discoveryMs = 2000;  // how long UPnP discovery waits for gateways to answer
        int natPmpWaitMs = 2000; // how long one NAT-PMP request waits for its answer
        quint32 leaseSeconds = 3600;
    };

    explicit PortMapper(QObject* parent = nullptr);
    ~PortMapper() override;

    Settings settings;

    // Starts mapping this TCP port; a mapping already held is removed first.
    void start(quint16 port);
    // Removes the mapping and ends the thread.
    void stop();

signals:
    // method is "UPnP" or "NAT-PMP".
    void mapped(const QHostAddress& externalAddress, quint16 externalPort, const QString& method);
    // No router answered, or none would map the port.
    void unavailable();

private:
    template <typename Mapping> void hold(Mapping& mapping, const QString& method, quint32 leaseSeconds);
    bool stopping();
    void run(quint16 port, Settings settings);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

} // namespace gnutella
