// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/cache.h"

#include "gnutella/enginestate.h"

#include "automation/enginecontract.h"

#include <QDir>
#include <QFileInfo>

Cache::Cache(std::shared_ptr<EngineState> state) : m_state(std::move(state))
{
    for (int list = 0; list < 3; ++list) {
        method(CacheMember::Load[list], 1, [this, list](const Args& a) {
            load(list, a[0].toString());
            return Variant();
        });
        method(CacheMember::Save[list], 1, [this, list](const Args& a) {
            save(list, a[0].toString());
            return Variant();
        });
    }
}

namespace {
// Beside the hosts' file, the hosts known to take TLS, kept with it.
constexpr char kTlsHostsFile[] = "tlscache.net";

QString tlsHostsBeside(const QString& hostsFile)
{
    return QFileInfo(hostsFile).dir().filePath(QLatin1String(kTlsHostsFile));
}
} // namespace

void Cache::load(int list, const QString& path)
{
    m_state->network->wait([&](gnutella::NetworkEngine&, gnutella::HostCache& cache) {
        cache.load(list, path);
        if (list == gnutella::HostCache::Hosts)
            cache.loadTls(tlsHostsBeside(path));
    });
}

void Cache::save(int list, const QString& path) const
{
    bool saved = false;
    // A TLS list that cannot be written costs a plain first dial next time, nothing worse.
    m_state->network->wait([&](gnutella::NetworkEngine&, gnutella::HostCache& cache) {
        saved = cache.save(list, path);
        if (list == gnutella::HostCache::Hosts)
            cache.saveTls(tlsHostsBeside(path));
    });
    if (!saved)
        throw EngineFailure{QStringLiteral("Cannot write %1").arg(path)};
}
