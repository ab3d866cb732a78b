// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/audioxml.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace gnutella {

// What a shared MP3 file tells of itself for the metadata of our hits: its bit rate and length
// from the first MPEG audio frame (and a VBR header in it, when there is one), and what its
// tags say (Mp3Tags). Reads a bounded part of the file, never all of it.
class Mp3Summary final {
public:
    static AudioInfo ofFile(const QString& path);
    // The same of a file opened for reading, read from its start.
    static AudioInfo ofOpenFile(QIODevice& file);
    // Where the audio begins, after an ID3v2 tag at the file's head, when there is one.
    static qint64 audioStart(const QByteArray& head);
    // The bit rate and length alone. audio: the file's bytes from audioAt on (at least through
    // its first frame); tail: its last 128 bytes; size: the whole file's size.
    static AudioInfo of(const QByteArray& audio, qint64 audioAt, const QByteArray& tail, qint64 size);
};

} // namespace gnutella
