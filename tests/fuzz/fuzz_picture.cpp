// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/jpegimage.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// A cover from a tag or a cover file, through both decoders: at the size of the details panel's
// box, and at the smallest size, which only checks that the picture decodes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QSize shown : {QSize(200, 200), QSize(1, 1)}) {
        volatile int width = DecodeJpeg(bytes, shown).width() + DecodePng(bytes, shown).width();
        (void)width;
    }
    return 0;
}
