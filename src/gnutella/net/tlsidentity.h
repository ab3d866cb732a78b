// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSslConfiguration>

namespace gnutella {

// Who this node is on TLS links: a self-signed certificate and its key, made once per run.
// Peers verify no certificate (as no servent can vouch for another), so a lasting identity would
// buy nothing: none is kept on disk, and a run costs one key generation (well under a
// millisecond), made when first needed.
class TlsIdentity final {
public:
    // What a link of ours speaks: our certificate, and no check of the peer's. Empty when the
    // TLS library cannot be loaded or the certificate cannot be made.
    static QSslConfiguration configuration();
};

} // namespace gnutella
