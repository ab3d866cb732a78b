// SPDX-License-Identifier: GPL-3.0-or-later
// A deflated link's incoming bytes, inflated and cut into messages as a connection reads them.
#include "gnutella/protocol/linkcompression.h"
#include "gnutella/protocol/messageframer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gnutella;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Inflater inflater;
    MessageFramer framer;
    // In three reads, as the network may cut it.
    const qsizetype third = bytes.size() / 3;
    for (const QByteArray& piece : {bytes.left(third), bytes.mid(third, third), bytes.mid(2 * third)}) {
        QByteArray plain;
        if (!inflater.inflate(piece, plain))
            return 0;
        // One read never inflates far beyond the limit of a feed.
        if (plain.size() > Inflater::MaxOutputPerFeed + 64 * 1024)
            __builtin_trap();
        framer.feed(plain);
        Message message;
        for (;;) {
            const MessageFramer::Result result = framer.next(message);
            if (result == MessageFramer::Result::Broken)
                return 0;
            if (result == MessageFramer::Result::NeedMore)
                break;
            if (message.payload.size() > qsizetype(MessageFramer::DefaultMaxPayload) ||
                message.header.guid.size() != 16)
                __builtin_trap();
        }
    }
    return 0;
}
