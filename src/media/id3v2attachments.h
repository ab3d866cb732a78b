// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class FileReader;

// The cover picture and the lyrics an ID3v2 tag carries: the picture frames ("APIC", "PIC" in
// 2.2) and the unsynchronised lyrics frames ("USLT", "ULT"). Read on demand for one file, never
// during a scan. Of the pictures in a known format (JPEG or PNG) that lie whole inside the tag
// and within the size cap, the front cover is taken, else the first; its bytes are not decoded
// here. Only reads.
class ID3v2Attachments final {
public:
    enum class Format { None, Jpeg, Png };

    Format PictureFormat = Format::None;
    QByteArray Picture;
    // The picture's type byte: 3 is the front cover.
    int PictureType = -1;
    QString Lyrics;

    // False when the file cannot be read; a file without a tag or without these frames is read
    // and leaves the fields empty.
    bool LoadFromFile(const QString& path);
    bool LoadFromReader(FileReader& file);

    // A larger picture frame is not read: no cover is that large, and the bytes would have to be
    // held in memory.
    static constexpr int64_t kMaxPictureBytes = 16 << 20;
    // Longer lyrics are cut here.
    static constexpr int64_t kMaxLyricsBytes = 1 << 20;
    static constexpr int kFrontCover = 3;
};
