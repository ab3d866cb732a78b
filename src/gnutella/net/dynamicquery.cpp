// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/dynamicquery.h"

#include "gnutella/net/clock.h"
#include "gnutella/net/connection.h"
#include "gnutella/protocol/query.h"
#include "gnutella/protocol/vendormessage.h"

#include <algorithm>
#include <cmath>

namespace gnutella {

namespace {
// A neighbour that does not announce its degree is taken for an older ultrapeer's few links.
constexpr int kUnknownDegree = 6;
} // namespace

DynamicQuery::DynamicQuery(Message query, Connection* leaf, Settings settings,
                           std::function<QList<Neighbour>()> neighbours, QObject* parent)
    : QObject(parent), m_query(std::move(query)), m_leaf(leaf), m_settings(settings),
      m_neighbours(std::move(neighbours))
{
    m_timer.setSingleShot(true);
    // The query's first two bytes are its flags, big-endian.
    if (m_query.payload.size() >= 2) {
        const uint16_t flags = uint16_t(uint8_t(m_query.payload[0]) << 8 | uint8_t(m_query.payload[1]));
        m_leafGuided = (flags & QueryUsesFlags) && (flags & QueryLeafGuided);
    }
}

double DynamicQuery::hostsReached(int ttl, int degree)
{
    const double fanOut = std::max(degree, 2) - 1;
    double hosts = 0;
    double atHop = 1;
    for (int hop = 0; hop < ttl; ++hop) {
        hosts += atHop;
        atHop *= fanOut;
    }
    return hosts;
}

int DynamicQuery::ttlFor(double hosts, int degree, int most)
{
    for (int ttl = 1; ttl < most; ++ttl)
        if (hostsReached(ttl, degree) >= hosts)
            return ttl;
    return std::max(most, 1);
}

int DynamicQuery::results() const
{
    return m_leafKept >= 0 ? m_leafKept : m_results;
}

void DynamicQuery::start()
{
    m_startedMs = now();
    // The probe leaves at least one connection for widening: a node at the end of a chain
    // sends its one copy with the TTL the results so far call for.
    const QList<Neighbour> neighbours = m_neighbours();
    if (neighbours.isEmpty()) {
        finish();
        return;
    }
    // A probe of one hop reaches the neighbour and its leaves only: it goes where they may answer.
    QList<Neighbour> probed;
    for (const Neighbour& n : neighbours)
        if (m_settings.probeTtl > 1 || n.answersLastHop)
            probed << n;
    const qsizetype probes =
        std::min<qsizetype>({m_settings.probeConnections, neighbours.size() - 1, probed.size()});
    if (probes <= 0) {
        step();
        return;
    }
    for (qsizetype i = 0; i < probes; ++i) {
        send(probed[i].connection, m_settings.probeTtl);
        m_hostsQueried +=
            hostsReached(m_settings.probeTtl, probed[i].degree > 0 ? probed[i].degree : kUnknownDegree);
    }
    m_timer.callOnTimeout(this, &DynamicQuery::askLeaf);
    m_timer.start(m_settings.probeTtl * m_settings.hopWaitMs);
}

void DynamicQuery::addResults(int count)
{
    m_results += count;
}

void DynamicQuery::leafKept(int kept)
{
    m_leafKept = kept;
    if (kept >= VendorMessage::StopQuery)
        finish();
}

void DynamicQuery::forget(const Connection* connection)
{
    m_queried.remove(connection);
    if (connection == m_leaf)
        finish();
}

void DynamicQuery::askLeaf()
{
    // A leaf that takes part says how many results it kept before the next step is chosen.
    if (m_done)
        return;
    m_timer.disconnect();
    if (!m_leafGuided || !m_leaf) {
        step();
        return;
    }
    m_leaf->send(Message{{m_query.header.guid, Vendor, 1, 0, 0}, VendorMessage::queryStatusRequest().encode()});
    m_timer.callOnTimeout(this, &DynamicQuery::step);
    m_timer.start(m_settings.statusWaitMs);
}

void DynamicQuery::step()
{
    m_timer.disconnect();
    if (m_done)
        return;
    const int have = results();
    if (!m_leaf || have >= m_settings.wantedResults || now() - m_startedMs > m_settings.lifetimeMs) {
        finish();
        return;
    }
    QList<Neighbour> left;
    for (const Neighbour& n : m_neighbours())
        if (!m_queried.contains(n.connection))
            left << n;
    if (left.isEmpty()) {
        finish();
        return;
    }
    const Neighbour next = left.front();
    const int degree = next.degree > 0 ? next.degree : kUnknownDegree;
    int ttl = m_settings.maxTtl;
    if (have > 0) {
        // Results per host so far tell how many more hosts the rest would take, shared among
        // the connections not yet tried.
        const double perHost = have / std::max(m_hostsQueried, 1.0);
        const double hostsNeeded = (m_settings.wantedResults - have) / perHost;
        ttl = ttlFor(hostsNeeded / double(left.size()), degree, m_settings.maxTtl);
    }
    if (ttl == 1 && !next.answersLastHop) {
        // Neither the neighbour nor its leaves hold anything of the kind: one hop there is lost.
        m_queried.insert(next.connection);
        step();
        return;
    }
    send(next.connection, ttl);
    m_hostsQueried += hostsReached(ttl, degree);
    m_timer.callOnTimeout(this, &DynamicQuery::askLeaf);
    m_timer.start(ttl * m_settings.hopWaitMs);
}

void DynamicQuery::send(Connection* connection, int ttl)
{
    Message message = m_query;
    message.header.ttl = uint8_t(ttl);
    message.header.hops = uint8_t(m_query.header.hops + 1);
    connection->send(message);
    m_queried.insert(connection);
    ++m_sent;
}

void DynamicQuery::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_timer.stop();
    emit finished();
}

} // namespace gnutella
