// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QTcpSocket;

namespace gnutella {

class UploadSession;

// Serving our shared files, for a feature that has a downloader's connection in hand.
class Uploads {
public:
    // Serves our shared files to whoever opened socket, within the upload limits.
    virtual UploadSession* serveUploads(QTcpSocket* socket) = 0;

protected:
    ~Uploads() = default;
};

} // namespace gnutella
