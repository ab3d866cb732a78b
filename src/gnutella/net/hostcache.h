// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace gnutella {

// The engine's known hosts, in three lists that match its three cache files: hosts, ultrapeers
// and web caches. Host files hold one "a.b.c.d:port" a line (anything after a blank is
// ignored); the web cache file holds one http:// address a line. Lines that do not read as such
// are skipped. Files are written whole through a temporary file, so a failed write keeps the
// old list. Hosts that failed are tried again only after a wait that doubles each time, from a
// minute up to an hour.
class HostCache final {
public:
    enum List { Hosts = 0, Ultrapeers = 1, WebCaches = 2 };
    static constexpr int MaxEntries = 2000;

    bool load(int list, const QString& path);
    bool save(int list, const QString& path) const;

    void add(List list, const HostAddress& host);
    void addWebCache(const QString& url);
    QList<HostAddress> hosts(List list) const { return m_hosts[list]; }
    QStringList webCaches() const { return m_webCaches; }
    // Whether any host or ultrapeer is known, waiting out a failure or not.
    bool knowsHosts() const { return !m_hosts[Hosts].isEmpty() || !m_hosts[Ultrapeers].isEmpty(); }

    // A host to try now, ultrapeers first, none that is waiting out a failure or is excluded.
    std::optional<HostAddress> next(qint64 nowMs, const QList<HostAddress>& exclude) const;
    void failed(const HostAddress& host, qint64 nowMs);
    void succeeded(const HostAddress& host);
    // The network came up: failures while it was down say nothing about the hosts.
    void forgetFailures() { m_backoff.clear(); }

    // Whether a host takes TLS on its listening port. Its word (a handshake header, a pong, a
    // hit) counts until a TLS handshake with it fails; a TLS link made with it counts always.
    // Kept for at most MaxEntries hosts, those first heard of longest ago making room.
    bool takesTls(const HostAddress& host) const { return m_tls.value(tlsKey(host), false); }
    void heardTls(const HostAddress& host);
    void madeTls(const HostAddress& host) { markTls(host, true); }
    void failedTls(const HostAddress& host) { markTls(host, false); }
    // The hosts that take TLS, kept across runs in a file of their own, one "a.b.c.d:port" a
    // line as in a host file; those loaded count as a link made with them.
    bool loadTls(const QString& path);
    bool saveTls(const QString& path) const;

private:
    QList<HostAddress> m_hosts[2];
    QStringList m_webCaches;
    struct Backoff {
        qint64 until = 0;
        qint64 wait = 0;
    };
    QHash<QString, Backoff> m_backoff;
    static quint64 tlsKey(const HostAddress& host) { return (quint64(host.ip) << 16) | host.port; }
    void markTls(const HostAddress& host, bool takes);
    QHash<quint64, bool> m_tls; // false: a TLS handshake failed
    QList<quint64> m_tlsOrder;  // the keys of m_tls, first heard of first
};

} // namespace gnutella
