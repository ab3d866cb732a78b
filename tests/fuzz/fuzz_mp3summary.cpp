// SPDX-License-Identifier: GPL-3.0-or-later
// What a shared file tells of its audio for our hits: any bytes may be a file in the shared folder.
#include "fuzz/fuzzfile.h"
#include "gnutella/net/mp3summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const gnutella::AudioInfo info = gnutella::Mp3Summary::ofFile(WriteFuzzInput(data, size));
    if (info.title.size() > 30 || info.artist.size() > 30 || info.album.size() > 30)
        __builtin_trap();
    return 0;
}
