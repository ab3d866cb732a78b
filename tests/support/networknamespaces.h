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
    // Puts the host with this address behind a firewall that drops every connection from outside
    // unanswered, while its own connections out, and what answers them, pass. Empty when it
    // stands, else why not (no nft tool, a step refused).
    QString firewall(const QString& address);
    // Moves the calling thread into the host with this address: the sockets it opens, and the
    // threads it starts from then on, are that host's. Empty when it is there, else why not.
    QString enter(const QString& address);
    // Takes the thread back to where it was before enter(); the object going does it too.
    void leave();

private:
    QString name(int host) const;
    QString nameOf(const QString& address) const;

    QString m_prefix;
    QStringList m_addresses;
    int m_made = 0;  // namespaces made so far
    int m_home = -1; // while inside a host, the thread's own namespace
};
