// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

// File names as the file system holds them: bytes, mostly UTF-8, yet any bytes but '/' and NUL.
// A name is carried as a QString that gives its bytes back exactly: valid UTF-8 reads as its
// characters, and each byte that begins no valid character stands as a lone low surrogate of its
// own (U+DC80 to U+DCFF), which no valid UTF-8 reads as. Two names that differ in a byte stay two
// names; QFile::decodeName would have made both U+FFFD.

// The name of bytes, as above.
QString DecodeFileName(std::string_view bytes);
QString DecodeFileName(const char* bytes);
// The bytes of a name (or a path) made by DecodeFileName; other names as UTF-8.
QByteArray EncodeFileName(QStringView name);
// Whether the name holds a byte that is not UTF-8.
bool HasStrayBytes(QStringView name);
// The name as the user sees it: each stray byte shown as U+FFFD.
QString ShownFileName(const QString& name);
