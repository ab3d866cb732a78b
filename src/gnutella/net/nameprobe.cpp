// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/nameprobe.h"

#include <QHostInfo>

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
    // A lookup under way is left to end (still counted as outstanding), unheard.
    ++m_generation;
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
    QHostInfo::lookupHost(name, this, [this, generation](const QHostInfo& info) {
        m_pending = false;
        if (generation == m_generation && info.error() == QHostInfo::NoError && !info.addresses().isEmpty()) {
            stop();
            emit answered();
        }
    });
}

} // namespace gnutella
