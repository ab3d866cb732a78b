// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/nameprobe.h"

#include <QHostInfo>
#include <utility>

namespace gnutella {

NameProbe::NameProbe(int intervalMs, QObject* parent) : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &NameProbe::lookUpNext);
}

NameProbe::~NameProbe()
{
    stop();
}

void NameProbe::start(const QStringList& names)
{
    stop();
    if (names.isEmpty())
        return;
    m_names = names;
    m_next = 0;
    m_lookups = 0;
    m_timer.start();
}

void NameProbe::stop()
{
    m_timer.stop();
    // A lookup stopped that answers all the same is not heard.
    ++m_generation;
    m_pending = false;
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(std::exchange(m_lookupId, -1));
}

void NameProbe::lookUpNext()
{
    // A resolver that takes longer than the interval is not asked twice at once.
    if (m_pending)
        return;
    const QString name = m_names.at(m_next);
    m_next = (m_next + 1) % m_names.size();
    ++m_lookups;
    m_pending = true;
    const int generation = ++m_generation;
    const int id = QHostInfo::lookupHost(name, this, [this, generation](const QHostInfo& info) {
        if (generation != m_generation)
            return;
        m_pending = false;
        m_lookupId = -1;
        if (info.error() == QHostInfo::NoError && !info.addresses().isEmpty()) {
            stop();
            emit answered();
        }
    });
    // An answer from the host cache may already have come.
    if (m_pending)
        m_lookupId = id;
}

} // namespace gnutella
