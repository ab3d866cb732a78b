// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A message bus of the test's own: a dbus-daemon started for the test, with no services to
// start on demand, and stopped with this object. Tests skip when it cannot be had.
class PrivateBus final {
public:
    PrivateBus();
    ~PrivateBus();

    bool running() const { return !m_address.isEmpty(); }
    // Why the bus is not running.
    QString problem() const { return m_problem; }
    QString address() const { return m_address; }
    // A new connection to the bus, one per role a test plays (the program, a client).
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QString m_problem;
    QStringList m_connections;
};
