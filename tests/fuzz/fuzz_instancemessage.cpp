// SPDX-License-Identifier: GPL-3.0-or-later
// The request a second start sends to the running program over its local socket.
#include "app/instancemessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QStringList> arguments = InstanceMessage::Decode(bytes);
    if (!arguments)
        return 0;
    if (arguments->size() > InstanceMessage::MaxArguments)
        __builtin_trap();
    // What was read is sent the same way again.
    const std::optional<QByteArray> again = InstanceMessage::Encode(*arguments);
    if (!again || InstanceMessage::Decode(*again) != arguments)
        __builtin_trap();
    return 0;
}
