// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/commandrunner.h"

// Three network namespaces a test makes: a host on a private network ("lan"), a router ("rtr")
// between it and a public link, and a host on that link ("wan"), each link a /24. Nothing here
// touches the host's own network; the namespaces go with the object, whatever the test did.
class NamespaceRouter final {
public:
    struct Addresses {
        QString lan;
        QString routerLan;
        QString routerWan;
        QString wan;
    };

    NamespaceRouter(const QString& prefix, Addresses addresses);
    ~NamespaceRouter();
    NamespaceRouter(const NamespaceRouter&) = delete;
    NamespaceRouter& operator=(const NamespaceRouter&) = delete;

    // Empty when made, else why not: no root, ip, nft or one of tools missing, a step failing.
    // routerRules are the router's nftables, %1 standing for its interface on the private
    // network and %2 for the one on the public link.
    QString build(const QStringList& tools, const QString& routerRules);
    CommandResult inside(const char* role, const QStringList& command, const QByteArray& input = {}) const;
    QString ns(const char* role) const;
    // The router's interface on the private network ("rl") or the public link ("rw").
    QString interfaceName(const char* side) const { return m_prefix + QString::fromLatin1(side); }

    const Addresses addresses;

private:
    QString m_prefix;
};
