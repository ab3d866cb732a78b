// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/jpegimage.h"

#include "platform/picturelimit.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <iterator>
#include <turbojpeg.h>

namespace {

// The smallest of the decoder's scales (1/8, 1/4, 3/8...) that still gives at least the size
// wanted, so a large picture meant for a small box is decoded at a fraction of the work.
QSize scaledFor(QSize wanted, QSize size)
{
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    QSize best = size;
    for (int i = 0; factors && i < count; ++i) {
        const QSize scaled(TJSCALED(size.width(), factors[i]), TJSCALED(size.height(), factors[i]));
        if (scaled.width() >= wanted.width() && scaled.height() >= wanted.height() &&
            scaled.width() < best.width())
            best = scaled;
    }
    return best;
}

// A progressive JPEG, or one whose colours come in scans of their own, is decoded from a store
// of every coefficient of the whole picture, two bytes a sample, whatever scale it is decoded at.
// Counted for every JPEG, since which kind a picture is shows only further into its bytes.
qint64 coefficientBytes(QSize size, int subsampling, int colorspace)
{
    // Quarters of a full plane each chroma plane holds, by subsampling (TJSAMP_444 to TJSAMP_411).
    static constexpr int kChromaQuarters[] = {4, 2, 1, 0, 2, 1};
    if (subsampling < 0 || subsampling >= int(std::size(kChromaQuarters)))
        return -1;
    // CMYK and YCCK pictures carry a fourth plane at full size beside the luma (or cyan) plane.
    const int fullPlanes = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK ? 2 : 1;
    // Planes are stored in whole blocks of up to 16 pixels a side.
    const qint64 blocksArea = qint64((size.width() + 15) / 16 * 16) * ((size.height() + 15) / 16 * 16);
    return blocksArea * 2 * (4 * fullPlanes + 2 * kChromaQuarters[subsampling]) / 4;
}

// The interlace method is the last byte of the header chunk, which comes first in every PNG:
// after the signature, the chunk's length and type, the size, depth, colour type and methods.
bool interlacedPng(const QByteArray& png)
{
    constexpr int kInterlaceAt = 8 + 4 + 4 + 12;
    return png.size() > kInterlaceAt && png.at(kInterlaceAt) != 0;
}

} // namespace

QImage DecodeJpeg(const QByteArray& data, QSize shown)
{
    if (data.isEmpty())
        return {};
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return {};
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(data.constData()));
    const auto length = static_cast<unsigned long>(data.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    QImage image;
    if (tjDecompressHeader3(handle, bytes, length, &width, &height, &subsampling, &colorspace) == 0) {
        const QSize declared(width, height);
        const QSize size = scaledFor(PictureLimit::decodeSize(declared, shown), declared);
        const qint64 store = coefficientBytes(declared, subsampling, colorspace);
        if (store >= 0 && PictureLimit::allows(declared, store + qint64(size.width()) * size.height() * 3)) {
            image = QImage(size, QImage::Format_RGB888);
            if (!image.isNull() &&
                tjDecompress2(handle, bytes, length, image.bits(), size.width(), int(image.bytesPerLine()),
                              size.height(), TJPF_RGB, TJFLAG_ACCURATEDCT) != 0 &&
                tjGetErrorCode(handle) == TJERR_FATAL)
                image = QImage(); // a damaged tail only warns; what decoded is still shown
        }
    }
    tjDestroy(handle);
    return image;
}

QImage LoadJpegFile(const QString& path, QSize shown)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DecodeJpeg(file.readAll(), shown);
}

QImage DecodePng(const QByteArray& data, QSize shown)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, "png");
    // Bytes of another format in a PNG frame are no PNG, rather than a picture for whichever
    // reader recognises them.
    reader.setAutoDetectImageFormat(false);
    const QSize declared = reader.size();
    const QSize size = PictureLimit::decodeSize(declared, shown);
    // Qt's PNG reader scales a picture of 8-bit colour row by row as it reads it; an interlaced
    // one, or one of grey, of a palette or of 16-bit samples it makes whole first.
    const QImage::Format format = reader.imageFormat();
    const bool scaledWhileRead =
        (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) && !interlacedPng(data);
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    qint64 bytes = qint64(size.width()) * size.height() * std::max(depth, 32) / 8;
    if (size != declared && !scaledWhileRead)
        bytes += qint64(declared.width()) * declared.height() * depth / 8;
    if (format == QImage::Format_Invalid || !PictureLimit::allows(declared, bytes))
        return {};
    if (size != declared)
        reader.setScaledSize(size);
    return reader.read();
}
