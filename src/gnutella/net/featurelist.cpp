// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/featurelist.h"

#include "gnutella/net/hostbrowsing.h"
#include "gnutella/net/incomingconnections.h"
#include "gnutella/net/peerlist.h"
#include "gnutella/net/pushservice.h"
#include "gnutella/net/queryrouting.h"
#include "gnutella/net/reachability.h"
#include "gnutella/net/sharing.h"
#include "gnutella/net/tlslinks.h"

namespace gnutella {

namespace {
template <class Feature> PeerFeature* make(NetworkContext& context, QObject* parent)
{
    return new Feature(context, parent);
}

// The registration list: one line for each feature, in the order they are built and told.
// clang-format off
constexpr PeerFeature* (*kFeatures[])(NetworkContext&, QObject*) = {
    make<IncomingConnections>,
    make<Reachability>,
    make<TlsLinks>,
    make<PeerList>,
    make<PushService>,
    make<Sharing>,
    make<QueryRouting>,
    make<HostBrowsing>,
};
// clang-format on
} // namespace

FeatureList::FeatureList(NetworkContext& context, QObject* parent)
{
    for (const auto make : kFeatures)
        m_features.push_back(make(context, parent));
    auto& incoming = get<IncomingConnections>();
    for (PeerFeature* feature : m_features)
        feature->attach(incoming);
}

FeatureList::~FeatureList()
{
    for (auto feature = m_features.rbegin(); feature != m_features.rend(); ++feature)
        delete *feature;
}

void FeatureList::addHeaders(Connection::Settings& ours) const
{
    for (const PeerFeature* feature : m_features)
        feature->addHeaders(ours);
}

void FeatureList::established(Peer& peer)
{
    const HandshakeBlock& theirs = peer.connection->peerHeaders();
    for (PeerFeature* feature : m_features)
        feature->readHeaders(peer, theirs);
    for (PeerFeature* feature : m_features)
        feature->established(peer);
}

void FeatureList::closed(Peer& peer)
{
    for (PeerFeature* feature : m_features)
        feature->closed(peer);
}

bool FeatureList::message(Peer& peer, const Message& message)
{
    for (PeerFeature* feature : m_features)
        if (feature->message(peer, message))
            return true;
    return false;
}

} // namespace gnutella
