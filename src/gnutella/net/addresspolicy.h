#pragma once

#include "gnutella/protocol/handshake.h"

namespace gnutella {

// Whether the engine may connect to host because a stranger named it (a push's requester, an
// alternate location), when the connection that brought the word has ownAddress (IPv4) as its
// own end. Never to a port below 1024, nor to an unspecified, multicast, reserved or broadcast
// address; to a loopback, private, link-local or shared address only from inside that same
// range, as our own address there shows we are on that network ourselves.
bool MayConnectOnPeersWord(const HostAddress& host, uint32_t ownAddress);

// Whether a download may connect to a source, however it was named (a hit, an alternate
// location, a magnet link, the state file): the same rule, where this machine's own addresses
// show which local networks it is on.
bool MayConnectToSource(const HostAddress& host);

} // namespace gnutella
