// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/hostbrowsing.h"

#include "gnutella/net/networkcontext.h"
#include "gnutella/net/ownaddress.h"
#include "gnutella/transfer/browseclient.h"

namespace gnutella {

HostBrowsing::HostBrowsing(NetworkContext& context, QObject* parent) : PeerFeature(parent), m_context(context)
{
}

bool HostBrowsing::browse(const QByteArray& guid, const HostAddress& host)
{
    if (m_browses >= MostAtOnce || m_context.use<OwnAddress>().isOwnAddress(host))
        return false;
    ++m_browses;
    auto* client = new BrowseClient(host, m_context.settings.userAgent, this);
    connect(client, &BrowseClient::hitReceived, this,
            [this, guid](const QueryHitPayload& hit) { emit hitArrived(guid, hit); });
    connect(client, &BrowseClient::finished, this, [this, client] {
        --m_browses;
        client->deleteLater();
    });
    client->start();
    return true;
}

} // namespace gnutella
