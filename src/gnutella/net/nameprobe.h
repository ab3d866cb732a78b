// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace gnutella {

// Notices names resolving again without any change of route: a resolver that was briefly down,
// a captive portal that lets us through. While probing, one of the names is looked up every
// interval, each in turn, with never more than one lookup outstanding. Only the local resolver
// is asked; the hosts named are not contacted. The first answer with an address ends probing.
class NameProbe final : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 3000;

    explicit NameProbe(int intervalMs = IntervalMs, QObject* parent = nullptr);
    ~NameProbe() override;

    // Starts looking up the names in turn, the first of them first, an interval from now.
    void start(const QStringList& names);
    void stop();
    bool probing() const { return m_timer.isActive(); }
    // Lookups made since the last start.
    int lookups() const { return m_lookups; }

signals:
    void answered();

private:
    void lookUpNext();

    QTimer m_timer;
    QStringList m_names;
    qsizetype m_next = 0;
    bool m_pending = false; // a lookup is outstanding
    int m_generation = 0;   // of the lookup heard; a stop moves it on
    int m_lookups = 0;
};

} // namespace gnutella
