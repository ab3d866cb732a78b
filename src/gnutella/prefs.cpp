// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/prefs.h"

#include "gnutella/download.h"
#include "gnutella/enginestate.h"

#include "automation/enginecontract.h"

#include <algorithm>

Prefs::Prefs(std::shared_ptr<EngineState> state, std::shared_ptr<Download> downloads)
    : m_state(std::move(state)), m_downloads(std::move(downloads))
{
    auto& p = m_state->prefs;
    NetworkThread& network = *m_state->network;
    property(PrefsMember::TargetUltrapeers, [&p, &network](const Variant& v) {
        p.pref29 = v.toInt();
        const int count = std::clamp(p.pref29, 1, 16);
        network.post([count](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.settings.targetUltrapeers = count;
        });
    });
    property(PrefsMember::ConcurrentAttempts, [&p, &network](const Variant& v) {
        p.pref30 = v.toInt();
        const int count = std::clamp(p.pref30, 1, 32);
        network.post([count](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.settings.concurrentAttempts = count;
        });
    });
    // Node mode: the bootstrap is on unless turned off, the hop wait is short on a test network,
    // and one upload slot per address is the default (a test network's nodes all share one).
    property(PrefsMember::ActAsUltrapeer, [&network](const Variant& v) {
        const bool on = v.toBool();
        network.post([on](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.settings.ultrapeer = on; });
    });
    property(PrefsMember::ListenAddress, [&network](const Variant& v) {
        // Port 0 lets the system choose; the core's ListenPort tells which it chose.
        const QString text = v.toString();
        const QHostAddress address(text.section(QLatin1Char(':'), 0, 0));
        bool ok = false;
        const uint port = text.section(QLatin1Char(':'), 1, 1).toUInt(&ok);
        bool listening = false;
        if (!address.isNull() && ok && port <= 65535)
            network.wait([&](gnutella::NetworkEngine& e, gnutella::HostCache&) {
                listening = e.listen(address, quint16(port));
                network.setListenPort(e.listenPort());
            });
        if (!listening)
            throw EngineFailure{QStringLiteral("Cannot listen on %1").arg(text)};
    });
    property(PrefsMember::Bootstrap, [&network](const Variant& v) {
        const bool on = v.toBool();
        network.post([on](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.settings.bootstrap = on; });
    });
    property(PrefsMember::BootstrapRetries, [&network](const Variant& v) {
        QList<qint64> waits;
        for (const QString& seconds : v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            waits << 1000 * std::clamp<qint64>(seconds.trimmed().toLongLong(), 1, 3600);
        network.post([waits](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.settings.bootstrapRetryMs = waits;
        });
    });
    property(PrefsMember::HopWait, [&network](const Variant& v) {
        const int wait = std::clamp(v.toInt(), 10, 60000);
        network.post([wait](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.settings.dynamicQuery.hopWaitMs = wait;
            e.settings.dynamicQuery.statusWaitMs = std::min(wait, e.settings.dynamicQuery.statusWaitMs);
        });
    });
    property(PrefsMember::UploadSlotsPerAddress, [&network](const Variant& v) {
        const int most = std::clamp(v.toInt(), 1, 64);
        network.post([most](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.settings.uploadSlotsPerAddress = most;
        });
    });
    property(PrefsMember::LimitLoopbackAddresses, [&network](const Variant& v) {
        const bool on = v.toBool();
        network.post([on](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.settings.limitLoopbackAddresses = on;
        });
    });
    property(PrefsMember::TlsLinks, [&network](const Variant& v) {
        const bool on = v.toBool();
        network.post([on](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.settings.tls = on; });
    });
    // An upload bandwidth of 0 allows none; listening once connected means to an ultrapeer.
    property(PrefsMember::MaxKbpsUploads, [&network](const Variant& v) {
        const qint64 bytes = std::clamp<qint64>(v.toInt(), 0, 1024 * 1024) * 1024;
        network.post([bytes](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.setUploadLimit(bytes); });
    });
    property(PrefsMember::MaxUploads, [&network](const Variant& v) {
        const int count = std::clamp(v.toInt(), 1, 64);
        network.post(
            [count](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.settings.uploadSlots = count; });
    });
    property(PrefsMember::ListenWhenConnected, [&network](const Variant& v) {
        const bool on = v.toBool();
        network.post(
            [on](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.setListenWhenConnected(on); });
    });
    // The shared folder is read, and its new files hashed, on a thread of its own;
    // ScanningShares tells whether that is still under way.
    property(PrefsMember::ShareSubfolders, [&network](const Variant& v) {
        const bool on = v.toBool();
        network.post(
            [on](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.settings.shareSubfolders = on; });
    });
    property(PrefsMember::Requeries, [&network](const Variant& v) {
        const bool on = v.toBool();
        network.post([on](gnutella::NetworkEngine& e, gnutella::HostCache&) { e.settings.requeries = on; });
    });
    property(PrefsMember::SharedFolder, [&network](const Variant& v) {
        const QString folder = v.toString();
        network.post([folder](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.settings.sharedFolder = folder;
            e.rescanSharesInBackground();
        });
    });
    method(PrefsMember::ScanningShares, 0, [&network](const Args&) {
        bool scanning = false;
        network.wait(
            [&scanning](gnutella::NetworkEngine& e, gnutella::HostCache&) { scanning = e.scanningShares(); });
        return Variant(scanning);
    });
    // The transfers learn their folders and limits as they are set.
    const auto folders = [this] {
        const QString partials = m_state->prefs.partialsPath;
        const QString downloads = m_state->prefs.downloadsPath;
        if (partials.isEmpty())
            return;
        m_state->network->wait([&](gnutella::DownloadManager& m) { m.setFolders(partials, downloads); });
        if (m_downloads)
            m_downloads->adoptKept();
    };
    const auto limits = [this] {
        const int most = m_state->prefs.maxDownloads;
        const double kilobytes = m_state->prefs.maxKbpsDownloads;
        m_state->network->post(
            [most, kilobytes](gnutella::DownloadManager& m) { m.setLimits(most, kilobytes); });
    };
    property(PrefsMember::DownloadsPath, [&p, folders](const Variant& v) {
        p.downloadsPath = v.toString();
        folders();
    });
    property(PrefsMember::PartialsPath, [&p, folders](const Variant& v) {
        p.partialsPath = v.toString();
        folders();
    });
    property(PrefsMember::MaxDownloads, [&p, limits](const Variant& v) {
        p.maxDownloads = v.toInt();
        limits();
    });
    property(PrefsMember::MaxKbpsDownloads, [&p, limits](const Variant& v) {
        p.maxKbpsDownloads = v.toSingle();
        limits();
    });
}
