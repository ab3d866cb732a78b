// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QtGlobal>

// How large a picture from outside may be to be decoded at all. A few hundred bytes can declare
// a picture of thousands of millions of pixels, and a decoder believes its header: every decoder
// reads the declared size first and asks here, with what decoding would hold in memory, before
// it decodes anything.
class PictureLimit final {
public:
    PictureLimit() = delete;

    // Far beyond the 200 pixels a cover is shown at, and beyond the covers people scan.
    static constexpr int kMaxSide = 4096;
    // What one decode may hold: the picture it makes and the decoder's own working store. Qt's
    // image readers are held to it too, for any of them that makes the whole picture where a
    // smaller one was asked for.
    static constexpr int kMaxDecodedMiB = 64;

    static bool allows(QSize declared, qint64 decodedBytes);
    // The size to decode at for a picture shown at `shown`: never larger than the picture, nor
    // than shown either way; the whole picture when shown is empty.
    static QSize decodeSize(QSize declared, QSize shown);
};
