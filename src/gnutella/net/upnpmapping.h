// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QString>

#include <memory>

struct UPNPUrls;
struct IGDdatas;

namespace gnutella {

// One TCP port forwarded by a UPnP Internet Gateway Device found on the local network.
// Every call blocks (discovery waits discoveryMs for answers; control requests have the
// library's own timeouts), so it belongs on a worker thread.
class UpnpMapping final {
public:
    UpnpMapping();
    ~UpnpMapping();
    UpnpMapping(const UpnpMapping&) = delete;
    UpnpMapping& operator=(const UpnpMapping&) = delete;

    // Looks for a connected gateway and forwards its TCP port to ours; false when none answers
    // within discoveryMs or it refuses.
    bool map(quint16 port, int discoveryMs, quint32 leaseSeconds);
    // Asks again for the same mapping, before its lease runs out.
    bool renew();
    void remove();

    QHostAddress externalAddress() const { return m_external; }
    quint16 externalPort() const { return m_port; }

private:
    bool add();

    std::unique_ptr<UPNPUrls> m_urls;
    std::unique_ptr<IGDdatas> m_data;
    QByteArray m_lanAddress;
    QHostAddress m_external;
    quint16 m_port = 0;
    quint32 m_lease = 0;
    bool m_mapped = false;
};

} // namespace gnutella
