// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace gnutella {

// Tells when the network may have come up: the system's own word where Qt's network information
// has a backend that answers (NetworkManager, GLib's network monitor), and a new route or address
// from the kernel (a routing netlink socket) in any case, so that a machine with neither still
// hears of the default route that a late interface brings. The kernel's messages are not read
// for their content: any of them means "look again", which costs at most a round that was due.
class NetworkWatch final : public QObject {
    Q_OBJECT
public:
    enum Sources { Kernel = 1, System = 2, Both = Kernel | System };

    explicit NetworkWatch(Sources sources = Both, QObject* parent = nullptr);
    ~NetworkWatch() override;

    // Loads the system's network information, for the process's life: called on the main
    // thread, whose loop serves it to every watch; watches hear only the kernel without it.
    static void LoadSystemInformation();

    // Whether the system said the network is down; false when it says nothing.
    bool systemSaysOffline() const { return m_offline; }

signals:
    void mayHaveComeUp();

private:
    void watchKernel();
    void watchSystem();
    void readKernel();

    int m_netlink = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_offline = false;
    int m_reachability = 0; // as the system said it last
};

} // namespace gnutella
