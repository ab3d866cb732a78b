// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/audioxml.h"

#include <QByteArray>

namespace gnutella {

// What the tags of a shared MP3 file say of its song, for our hits: title, artist, album, year,
// genre and track from an ID3v2 tag at its head and an ID3v1 tag at its end, each detail from
// the ID3v2 tag when it gives it. Works on bytes already read, so a file is read once and only
// so far: a tag larger than the head is read as far as the head goes.
class Mp3Tags final {
public:
    // The bytes that hold what is read of a tag at the file's head.
    static constexpr qsizetype HeadBytes = 64 * 1024;

    // head: the file's first bytes (up to HeadBytes); tail: its last 128 bytes; size: the whole
    // file's size. Sets the details of info the tags give, and leaves the rest as they are.
    static void fill(AudioInfo& info, const QByteArray& head, const QByteArray& tail, qint64 size);
};

} // namespace gnutella
