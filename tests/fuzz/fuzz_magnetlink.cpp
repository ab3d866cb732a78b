// SPDX-License-Identifier: GPL-3.0-or-later
// Magnet links, as a second start hands them over or the command line gives them.
#include "common/magnetlink.h"
#include "common/sha1urn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<MagnetLink> magnet = MagnetLink::parse(text);
    if (!magnet)
        return 0;
    if (Sha1Urn::Normalized(magnet->sha1Urn) != magnet->sha1Urn ||
        magnet->name.size() > MagnetLink::MaxNameLength)
        __builtin_trap();
    // What was read is written and read back the same, but for a name that trimming changes.
    const std::optional<MagnetLink> again = MagnetLink::parse(magnet->text());
    if (!again || again->sha1Urn != magnet->sha1Urn || again->size != magnet->size)
        __builtin_trap();
    return 0;
}
