// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/peerfeature.h"
#include "gnutella/protocol/queryhit.h"

namespace gnutella {

class NetworkContext;

// Our browses of other hosts: asks a host for all its shared files, whose hits come back as
// hits of a query of ours. A few browses run at once, never of our own address.
class HostBrowsing final : public PeerFeature {
    Q_OBJECT
public:
    static constexpr int MostAtOnce = 4;

    HostBrowsing(NetworkContext& context, QObject* parent);

    // False when too many browses are under way, or the host is us.
    bool browse(const QByteArray& guid, const HostAddress& host);

signals:
    void hitArrived(const QByteArray& queryGuid, const gnutella::QueryHitPayload& hit);

private:
    NetworkContext& m_context;
    int m_browses = 0; // under way
};

} // namespace gnutella
