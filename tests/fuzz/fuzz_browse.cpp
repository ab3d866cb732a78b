// SPDX-License-Identifier: GPL-3.0-or-later
// A host's answer to our browse request, fed in uneven pieces as reads arrive.
#include "gnutella/transfer/browsereader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gnutella;
    BrowseReader reader;
    std::vector<QueryHitPayload> hits;
    size_t at = 0;
    size_t piece = 1;
    while (at < size) {
        const size_t length = std::min(piece, size - at);
        reader.feed(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(length)), hits);
        at += length;
        piece = piece * 5 % 251 + 1;
    }
    reader.closed();
    if (hits.size() > size_t(BrowseReader::MaxHits))
        __builtin_trap();
    return 0;
}
