// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// Builds the bytes of pictures for tests: real ones encoded by Qt, and small ones whose header
// declares a far larger picture than their bytes hold.
namespace picture {

// A picture of one colour in format ("PNG", "JPG", "BMP"), from an image of these pixels: a PNG
// keeps their kind (8-bit colour, palette, grey, 16-bit).
QByteArray encoded(QSize size, const char* format, const QColor& colour = Qt::red,
                   QImage::Format pixels = QImage::Format_RGB32);
// A few hundred bytes of format ("PNG", "JPG", "BMP", "GIF") whose header declares a picture of
// declared size (at most 65535 a side) and whose data is far too short for it. The JPEG's colour
// planes are a quarter of its size (4:2:0), as encoders write them by default.
QByteArray claiming(const char* format, QSize declared);
// A picture of one colour as an interlaced PNG (8-bit colour, its pixels in seven passes), which
// Qt does not write.
QByteArray interlacedPng(QSize size, const QColor& colour = Qt::red);
// The same JPEG with every colour plane at full size (4:4:4).
QByteArray claimingFullChromaJpeg(QSize declared);

} // namespace picture
