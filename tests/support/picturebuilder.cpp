// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/picturebuilder.h"

#include <QBuffer>
#include <QtEndian>
#include <algorithm>

namespace picture {

namespace {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// An 8-bit RGB PNG of this size whose pixel rows, filter bytes included, deflate from rows.
QByteArray rgbPng(QSize size, bool interlaced, const QByteArray& rows)
{
    QByteArray header = bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()));
    header.append("\x08\x02\x00\x00", 4).append(char(interlaced ? 1 : 0));
    // qCompress puts the length before the zlib stream.
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(rows).mid(4)) + pngChunk("IEND", {});
}

// The offset of the start-of-frame segment's marker of a baseline JPEG.
qsizetype startOfFrame(const QByteArray& jpeg)
{
    const qsizetype at = jpeg.indexOf("\xFF\xC0");
    Q_ASSERT(at > 0);
    return at;
}

} // namespace

QByteArray encoded(QSize size, const char* format, const QColor& colour, QImage::Format pixels)
{
    QImage image(size, pixels);
    if (pixels == QImage::Format_Indexed8)
        image.setColorTable({colour.rgb()});
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray claiming(const char* format, QSize declared)
{
    const QByteArray kind(format);
    const auto width = quint16(declared.width());
    const auto height = quint16(declared.height());
    if (kind == "PNG") // one row of zeros where millions are due
        return rgbPng(declared, false, QByteArray(64, '\0'));
    if (kind == "GIF") {
        // The logical screen is the declared size, with a two-colour table; its one image is a
        // single pixel.
        QByteArray screen(4, '\0');
        qToLittleEndian(width, screen.data());
        qToLittleEndian(height, screen.data() + 2);
        return "GIF89a" + screen + QByteArray("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9) +
               QByteArray(",\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10) +
               QByteArray("\x02\x02\x44\x01\x00;", 6);
    }
    QByteArray bytes = encoded({16, 16}, format);
    if (kind == "JPG") {
        const qsizetype frame = startOfFrame(bytes);
        qToBigEndian(height, bytes.data() + frame + 5);
        qToBigEndian(width, bytes.data() + frame + 7);
    } else if (kind == "BMP") {
        qToLittleEndian(qint32(width), bytes.data() + 18);
        qToLittleEndian(qint32(height), bytes.data() + 22);
    }
    return bytes;
}

QByteArray interlacedPng(QSize size, const QColor& colour)
{
    // Each pass: the first column and row it takes, and its steps across and down.
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const char pixel[] = {char(colour.red()), char(colour.green()), char(colour.blue())};
    QByteArray rows;
    for (const auto& [left, top, across, down] : kPasses) {
        const int width = (size.width() - left + across - 1) / across;
        const int height = (size.height() - top + down - 1) / down;
        if (width > 0)
            rows +=
                (QByteArray(1, '\0') + QByteArray(pixel, 3).repeated(width)).repeated(std::max(height, 0));
    }
    return rgbPng(size, true, rows);
}

QByteArray claimingFullChromaJpeg(QSize declared)
{
    QByteArray bytes = claiming("JPG", declared);
    // The luma plane's sampling factors, after the segment's length, precision, size, component
    // count and the plane's id: one by one, as the colour planes'.
    bytes[startOfFrame(bytes) + 11] = '\x11';
    return bytes;
}

} // namespace picture
