// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/core.h"

#include "gnutella/cache.h"
#include "gnutella/download.h"
#include "gnutella/enginestate.h"
#include "gnutella/net/networkwatch.h"
#include "gnutella/network.h"
#include "gnutella/prefs.h"
#include "gnutella/search.h"

#include "automation/enginecontract.h"

namespace {

// Objects the client holds but never calls.
class HeldObject final : public AutomationObject {};

} // namespace

// The one EngineState is shared with every sub-object, so they all see the same downloads,
// identity and connected flags.
Core::Core() : m_state(std::make_shared<EngineState>())
{
    // The system's word on the network, served by this (the main) thread's loop.
    gnutella::NetworkWatch::LoadSystemInformation();
    // The network thread must exist before the sub-objects: Download::init connects to its
    // download manager.
    m_state->network = std::make_unique<NetworkThread>();
    // The program refills an empty host cache from the bootstrap seeds, unless the Bootstrap
    // preference turns that off.
    m_state->network->post([](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.settings.bootstrap = true; });
    m_network = std::make_shared<Network>(m_state);
    // Each init runs after make_shared, because Download::init takes weak_from_this, which needs
    // an owning shared_ptr.
    m_network->init();
    auto downloads = std::make_shared<Download>(m_state);
    downloads->init();
    m_objects[CoreMember::NetworkObject] = m_network;
    m_objects[CoreMember::CacheObject] = std::make_shared<Cache>(m_state);
    // Prefs and Search are given the same Download object the core serves as DownloadObject.
    m_objects[CoreMember::PrefsObject] = std::make_shared<Prefs>(m_state, downloads);
    auto search = std::make_shared<Search>(m_state, downloads);
    search->init();
    m_objects[CoreMember::SearchObject] = search;
    m_objects[CoreMember::DownloadObject] = downloads;
    // These members answer with empty objects, so the client still gets an object for each of
    // them.
    for (int held : {CoreMember::Held7, CoreMember::Held12, CoreMember::Held21, CoreMember::Held23})
        m_objects[held] = std::make_shared<HeldObject>();
    // Each listed member returns its stored object; the lambda looks up m_objects at call time by
    // id.
    for (int id : {CoreMember::NetworkObject, CoreMember::CacheObject, CoreMember::Held7,
                   CoreMember::PrefsObject, CoreMember::SearchObject, CoreMember::DownloadObject,
                   CoreMember::Held12, CoreMember::Held21, CoreMember::Held23})
        method(id, 0, [this, id](const Args&) { return Variant(m_objects[id]); });

    method(CoreMember::Version, 0, [](const Args&) { return Variant(QString::fromLatin1(Version)); });
    // The identity names us to peers: "Name/Version" as user agent, the vendor code in hits.
    const auto identify = [this] {
        const auto& id = m_state->identity;
        // An empty name or version falls back to "Tavrin" or "1.0.0", so a name "X" with no
        // version gives "X/1.0.0".
        QByteArray agent = (id.clientName.isEmpty() ? QStringLiteral("Tavrin") : id.clientName).toUtf8() +
                           '/' + (id.clientVersion.isEmpty() ? QStringLiteral("1.0.0") : id.clientVersion).toUtf8();
        // It goes into a handshake header: no line breaks or other control characters.
        for (char& c : agent)
            if (static_cast<unsigned char>(c) < 32)
                c = ' ';
        // Only a four-character vendor code is used; any other length leaves the engine's vendor
        // as it was.
        const QByteArray vendor = id.vendorCode.size() == 4 ? id.vendorCode.toLatin1() : QByteArray();
        // The settings are posted to the network thread rather than written from here. The network
        // engine and the download manager both get the same agent.
        m_state->network->post([agent, vendor](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.settings.userAgent = agent;
            if (!vendor.isEmpty())
                e.settings.vendor = vendor;
        });
        m_state->network->post([agent](gnutella::DownloadManager& m) { m.userAgent = agent; });
    };
    property(CoreMember::ClientName, [this, identify](const Variant& v) {
        // The name is cut to 64 characters and the version, below, to 32 before identify rebuilds
        // the agent.
        m_state->identity.clientName = v.toString().left(64);
        identify();
    });
    property(CoreMember::ClientVersion, [this, identify](const Variant& v) {
        m_state->identity.clientVersion = v.toString().left(32);
        identify();
    });
    property(CoreMember::VendorCode, [this, identify](const Variant& v) {
        // The vendor code is stored uncut; identify ignores it unless it is exactly four
        // characters.
        m_state->identity.vendorCode = v.toString();
        identify();
    });
    method(CoreMember::Connected, 0, [this](const Args&) { return Variant(m_state->connected); });
    // Connect posts work only when not already connected, so repeated calls queue one
    // connectNetwork; it also clears disconnecting.
    method(CoreMember::Connect, 0, [this](const Args&) {
        if (!m_state->connected) {
            m_state->connected = true;
            m_state->disconnecting = false;
            m_state->network->post([](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.connectNetwork(); });
        }
        return Variant();
    });
    method(CoreMember::Disconnect, 0, [this](const Args&) {
        // Disconnect only sets disconnecting. connected stays true until the engine's disconnected
        // signal clears both flags, and a second call in between posts nothing.
        if (m_state->connected && !m_state->disconnecting) {
            m_state->disconnecting = true;
            m_state->network->post([](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.disconnectNetwork(); });
        }
        return Variant();
    });
    // Node mode, beyond the client's contract: the port listened on (0 when not listening).
    method(CoreMember::ListenPort, 0,
           [this](const Args&) { return Variant(int32_t(m_state->network->listenPort())); });
    // Node mode: connect to one peer given as "a.b.c.d:port".
    method(CoreMember::ConnectTo, 1, [this](const Args& a) {
        // The address is parsed from Latin-1 bytes; an unparsable one throws EngineFailure, which
        // invoke turns into a failure result.
        const auto host = gnutella::ParseHostAddress(a[0].toString().toLatin1());
        if (!host)
            throw EngineFailure{QStringLiteral("Not a host address: %1").arg(a[0].toString())};
        // The core counts as connected from here on, so a later Disconnect posts
        // disconnectNetwork.
        m_state->connected = true;
        m_state->network->post([host = *host](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.connectTo(host); });
        return Variant();
    });
    // The state is the context object, so this connection ends when the state is destroyed; the
    // lambda holds only a raw pointer to it.
    QObject::connect(m_state->network->engine(), &gnutella::NetworkEngine::disconnected, m_state.get(),
                     [state = m_state.get()] {
                         state->connected = false;
                         state->disconnecting = false;
                     });
}

Core::~Core() = default;
