// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picturelimit.h"

#include <QImageReader>

namespace {

// Set while the program loads, before any thread that reads images runs.
[[maybe_unused]] const bool readersLimited = [] {
    QImageReader::setAllocationLimit(PictureLimit::kMaxDecodedMiB);
    return true;
}();

} // namespace

bool PictureLimit::allows(QSize declared, qint64 decodedBytes)
{
    return declared.isValid() && !declared.isEmpty() && declared.width() <= kMaxSide &&
           declared.height() <= kMaxSide && decodedBytes <= qint64(kMaxDecodedMiB) << 20;
}

QSize PictureLimit::decodeSize(QSize declared, QSize shown)
{
    return shown.isEmpty() ? declared : declared.boundedTo(shown);
}
