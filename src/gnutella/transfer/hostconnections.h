// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/transfer.h"

class QTcpSocket;

namespace gnutella {

class DownloadManager;

// The connections of the manager's downloads as connections to hosts: several files from one
// host come one after another over one connection, which a download done with it hands on to
// the next that wants a file from that host, instead of each file waiting its turn in the
// host's upload queue on a connection of its own.
class HostConnections final {
public:
    // A connection to host that the download it served is done with goes to the first download
    // that wants a file from that host, in the order they were added; one waiting there in the
    // host's queue gives its own connection up for it. False: none wants it.
    static bool take(DownloadManager& manager, const TransferSource& host, QTcpSocket* socket);
    // Whether a new connection to the host of source would only wait: a push to it is out, or a
    // connection to it does not get a file yet. A pushed host serves every file through the one
    // connection it opened.
    static bool waitedFor(const DownloadManager& manager, const TransferSource& source);
};

} // namespace gnutella
