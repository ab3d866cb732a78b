// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzzfile.h"
#include "media/id3v2.h"
#include "media/id3v2attachments.h"
#include "media/id3v2replaygain.h"

// The texts the scan reads, the picture and lyrics the details panel reads, and the loudness
// values the player reads, of one file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteFuzzInput(data, size);
    TID3v2 tag;
    if (tag.LoadFromFile(path)) {
        volatile qsizetype length = tag.Title.size() + tag.Artist.size() + tag.Genre.size();
        (void)length;
    }
    ID3v2Attachments attachments;
    if (attachments.LoadFromFile(path)) {
        volatile qsizetype length = attachments.Picture.size() + attachments.Lyrics.size();
        (void)length;
    }
    ID3v2ReplayGain gain;
    if (gain.LoadFromFile(path)) {
        volatile double decibels = gain.Decibels(true) + gain.Decibels(false);
        (void)decibels;
    }
    return 0;
}
