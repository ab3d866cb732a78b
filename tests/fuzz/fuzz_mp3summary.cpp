// SPDX-License-Identifier: GPL-3.0-or-later
// What a shared file tells of its audio for our hits: any bytes may be a file in the shared folder.
#include "fuzz/fuzzfile.h"
#include "gnutella/net/mp3summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const gnutella::AudioInfo info = gnutella::Mp3Summary::ofFile(WriteFuzzInput(data, size));
    // Texts within what the hits' metadata keeps, and only numbers a hit could carry.
    for (const QString* text : {&info.title, &info.artist, &info.album, &info.genre})
        if (text->size() > gnutella::AudioXml::MaxTextLength)
            __builtin_trap();
    if (info.track > gnutella::AudioXml::MaxTrack || (!info.year.isEmpty() && info.year.size() != 4))
        __builtin_trap();
    return 0;
}
