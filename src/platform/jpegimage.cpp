#include "platform/jpegimage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <turbojpeg.h>

namespace {

// The smallest of the decoder's scales (1/8, 1/4, 3/8...) that still gives at least the size
// wanted, so a large picture meant for a small box is decoded at a fraction of the work.
void scaleFor(QSize wanted, int& width, int& height)
{
    if (wanted.isEmpty())
        return;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    int bestWidth = width;
    int bestHeight = height;
    for (int i = 0; factors && i < count; ++i) {
        const int w = TJSCALED(width, factors[i]);
        const int h = TJSCALED(height, factors[i]);
        if (w >= wanted.width() && h >= wanted.height() && w < bestWidth)
        {
            bestWidth = w;
            bestHeight = h;
        }
    }
    width = bestWidth;
    height = bestHeight;
}

} // namespace

QImage DecodeJpeg(const QByteArray& data, QSize atLeast)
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
    if (tjDecompressHeader3(handle, bytes, length, &width, &height, &subsampling, &colorspace) == 0 &&
        width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide) {
        scaleFor(atLeast, width, height);
        image = QImage(width, height, QImage::Format_RGB888);
        if (tjDecompress2(handle, bytes, length, image.bits(), width, int(image.bytesPerLine()),
                          height, TJPF_RGB, TJFLAG_ACCURATEDCT) != 0 &&
            tjGetErrorCode(handle) == TJERR_FATAL)
            image = QImage(); // a damaged tail only warns; what decoded is still shown
    }
    tjDestroy(handle);
    return image;
}

QImage LoadJpegFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DecodeJpeg(file.readAll());
}

QImage DecodePng(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxPictureSide ||
        size.height() > kMaxPictureSide)
        return {};
    return reader.read();
}
