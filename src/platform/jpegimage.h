#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes pictures: JPEG (the splash, covers) with libjpeg-turbo, PNG (covers in tags) with Qt.
// Covers come from anywhere: a picture larger than kMaxPictureSide a side is not decoded. A
// null image means the bytes were not a picture that could be decoded.
constexpr int kMaxPictureSide = 8192;
// With atLeast, a larger picture may be decoded smaller, down to that size.
QImage DecodeJpeg(const QByteArray& data, QSize atLeast = {});
QImage DecodePng(const QByteArray& data);
QImage LoadJpegFile(const QString& path);
