// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Network namespaces a test makes for itself, each a host with one address on a link they
// share, named after the test's process so that tests running at once never meet. They are
// deleted again, with everything running in them, when the object goes.
class NetworkNamespaces final {
public:
    NetworkNamespaces();
    ~NetworkNamespaces();
    NetworkNamespaces(const NetworkNamespaces&) = delete;
    NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

    // Makes one host per address (a.b.c.d, all of one /24) on a link between them. Empty when
    // they are up, else why they could not be made (no root, no ip tool, a step refused).
    QString build(const QStringList& addresses);
    // A command line that runs program with arguments inside the host with this address.
    QStringList inside(const QString& address, const QString& program, const QStringList& arguments) const;

private:
    QString name(int host) const;

    QString m_prefix;
    QStringList m_addresses;
    int m_made = 0; // namespaces made so far
};
