// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/peerfeature.h"

#include <vector>

namespace gnutella {

class NetworkContext;

// The network engine's features, built in the order of their registration list (featurelist.cpp:
// one line each) and told, in that order, of each connection's life. The order is behaviour: it
// is the order of the handshake's headers and the order in which a message is offered.
class FeatureList final {
public:
    // Builds every feature as a child of parent and attaches each to the listening port.
    FeatureList(NetworkContext& context, QObject* parent);
    // The features go, the last built first, while the context they share still exists.
    ~FeatureList();
    FeatureList(const FeatureList&) = delete;
    FeatureList& operator=(const FeatureList&) = delete;

    // The feature of this class, for the engine's calls that belong to it.
    template <class Feature> Feature& get() const
    {
        for (PeerFeature* feature : m_features)
            if (auto* found = qobject_cast<Feature*>(feature))
                return *found;
        qFatal("A network feature is not registered");
    }

    void addHeaders(Connection::Settings& ours) const;
    // Every feature reads the peer's headers, and then every feature hears that it is established.
    void established(Peer& peer);
    void closed(Peer& peer);
    // False when no feature took the message.
    bool message(Peer& peer, const Message& message);

private:
    std::vector<PeerFeature*> m_features;
};

} // namespace gnutella
