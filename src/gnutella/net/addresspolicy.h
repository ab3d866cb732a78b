// SPDX-License-Identifier: GPL-3.0-or-later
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

// Whether ip lies in a private, carrier-shared or link-local range (loopback is none).
bool IsPrivateAddress(uint32_t ip);

// Whether ip is outside every local, unspecified, multicast and reserved range: a host anywhere
// may reach it.
bool IsPublicAddress(uint32_t ip);

// Whether a and b lie in one private, carrier-shared or link-local range (loopback is none).
bool InSamePrivateRange(uint32_t a, uint32_t b);

// This machine's address that faces ip, as its routes pick it; 0 when none does.
uint32_t LocalAddressFacing(uint32_t ip);

// Whether a host whose hit asks for a push is tried directly first: its address lies in the same
// private range as ours facing it, so it is likely on our own network, where a push is no use.
bool TryDirectFirst(const HostAddress& host);

} // namespace gnutella
