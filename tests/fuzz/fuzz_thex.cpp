// SPDX-License-Identifier: GPL-3.0-or-later
// A THEX tree as a peer serves it: a DIME message with the tree's description and nodes.
#include "gnutella/protocol/thextree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gnutella;
    const auto tree = ThexTree::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (tree && (tree->levels.isEmpty() || tree->levels.front().size() != 1 || tree->span() <= 0))
        __builtin_trap();
    return 0;
}
