// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace gnutella {

// How many more files and sockets the process may open before it reaches its limit.
int FreeDescriptors();

} // namespace gnutella
