// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes pictures: JPEG (the splash, covers) with libjpeg-turbo, PNG (covers in tags) with Qt.
// Covers come from anywhere: each reads the picture's declared size first and decodes nothing
// PictureLimit refuses. With shown, a larger picture is decoded smaller while it is read, so the
// whole of it is never held: a JPEG at the smallest of the decoder's scales that still covers
// PictureLimit::decodeSize, a PNG at that size itself. A null image means the bytes were not a
// picture that could be decoded within the limit.
QImage DecodeJpeg(const QByteArray& data, QSize shown = {});
QImage DecodePng(const QByteArray& data, QSize shown = {});
QImage LoadJpegFile(const QString& path, QSize shown = {});
