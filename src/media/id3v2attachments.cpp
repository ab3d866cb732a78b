// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/id3v2attachments.h"

#include "media/filereader.h"
#include "media/id3v2frames.h"
#include "media/id3v2text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Enough of a picture frame to hold its encoding, format and type in front of the description.
constexpr int kPictureHead = 300;

struct PictureFrame {
    int64_t contentOffset = 0; // behind any bytes the frame's flags put in front of the content
    int64_t size = 0;
    bool unsynchronised = false;
    ID3v2Attachments::Format format = ID3v2Attachments::Format::None;
    int type = -1;
};

// A 2.2 name has three letters: its zero byte matches the fourth byte of a 2.2 frame's id.
bool sameId(const unsigned char* id, const char* name)
{
    return std::memcmp(id, name, 4) == 0;
}

ID3v2Attachments::Format formatOfMime(QByteArray mime)
{
    mime = mime.trimmed().toLower();
    if (mime.startsWith("image/"))
        mime = mime.mid(6);
    if (mime == "jpeg" || mime == "jpg" || mime == "pjpeg")
        return ID3v2Attachments::Format::Jpeg;
    if (mime == "png")
        return ID3v2Attachments::Format::Png;
    return ID3v2Attachments::Format::None;
}

// The content's layout behind the encoding byte: a zero-ended MIME type (a three-letter format
// in 2.2), the picture type, a description in the frame's encoding, then the picture's bytes.
// Fills the format and type; returns the offset of the picture's bytes, or -1 when the content
// ends before them.
int parsePicture(const unsigned char* content, int length, bool v2, PictureFrame& picture)
{
    if (length < 2)
        return -1;
    const uint8_t encoding = content[0];
    if (encoding > 3)
        return -1;
    int at = 1;
    if (v2) {
        if (length < 5)
            return -1;
        picture.format = formatOfMime(QByteArray(reinterpret_cast<const char*>(content) + 1, 3));
        at = 4;
    } else {
        const int end = EndOfID3v2Text(0, content, 1, length);
        if (end < 0)
            return -1;
        picture.format = formatOfMime(QByteArray(reinterpret_cast<const char*>(content) + 1, end - 2));
        at = end;
    }
    if (at >= length)
        return -1;
    picture.type = content[at];
    return EndOfID3v2Text(encoding, content, at + 1, length);
}

} // namespace

bool ID3v2Attachments::LoadFromFile(const QString& path)
{
    FileReader file(path);
    return LoadFromReader(file);
}

bool ID3v2Attachments::LoadFromReader(FileReader& file)
{
    *this = ID3v2Attachments();
    ID3v2TagHeader header;
    const ID3v2Start start = ReadID3v2TagHeader(file, header);
    if (start != ID3v2Start::Tag)
        return start == ID3v2Start::NoTag;
    const uint8_t version = header.version;
    const int64_t tagEnd = header.end;
    const bool v2 = version == 2;
    const bool tagUnsynchronised = header.flags & 0x80;

    std::vector<PictureFrame> pictures;
    ID3v2Frames frames(file, version, header.flags, tagEnd);
    ID3v2Frame frame;
    while (frames.next(frame)) {
        const bool picture = sameId(frame.id, v2 ? "PIC" : "APIC");
        const bool lyrics = sameId(frame.id, v2 ? "ULT" : "USLT");
        if (!picture && !lyrics)
            continue;
        ID3v2Content located;
        if (!LocateID3v2Content(frame, version, tagUnsynchronised, tagEnd, located))
            continue;
        PictureFrame found{located.offset, located.size, located.unsynchronised};
        if (lyrics) {
            if (Lyrics.isEmpty()) {
                QByteArray content(qsizetype(std::min(found.size, kMaxLyricsBytes)), Qt::Uninitialized);
                if (file.read(found.contentOffset, content.data(), size_t(content.size())) != content.size())
                    continue;
                if (found.unsynchronised)
                    ResynchroniseID3v2(content);
                const auto* bytes = reinterpret_cast<const unsigned char*>(content.constData());
                // Encoding, a three-letter language, a description, then the text.
                const int textAt =
                    content.size() > 4 ? EndOfID3v2Text(bytes[0], bytes, 4, int(content.size())) : -1;
                if (textAt < 0 || bytes[0] > 3)
                    continue;
                const int textEnd = EndOfID3v2Text(bytes[0], bytes, textAt, int(content.size()));
                const QByteArray text =
                    content.left(1) + content.mid(textAt, (textEnd < 0 ? content.size() : textEnd) - textAt);
                Lyrics = DecodeID3v2Text(reinterpret_cast<const unsigned char*>(text.constData()),
                                         int(text.size()));
            }
            continue;
        }
        if (found.size > kMaxPictureBytes)
            continue;
        unsigned char head[kPictureHead];
        const int64_t headLength = std::min<int64_t>(found.size, kPictureHead);
        if (file.read(found.contentOffset, head, size_t(headLength)) != headLength)
            continue;
        // The head may cut the description; only the format and the type are taken from it.
        parsePicture(head, int(headLength), v2, found);
        if (found.format != Format::None)
            pictures.push_back(found);
    }

    // The front cover, else the first picture; one that turns out cut short gives way to the next.
    std::stable_partition(pictures.begin(), pictures.end(),
                          [](const PictureFrame& p) { return p.type == kFrontCover; });
    for (PictureFrame& chosen : pictures) {
        QByteArray content(qsizetype(chosen.size), Qt::Uninitialized);
        if (file.read(chosen.contentOffset, content.data(), size_t(content.size())) != content.size())
            continue;
        if (chosen.unsynchronised)
            ResynchroniseID3v2(content);
        const int dataAt = parsePicture(reinterpret_cast<const unsigned char*>(content.constData()),
                                        int(content.size()), v2, chosen);
        if (dataAt < 0 || dataAt >= content.size())
            continue;
        PictureFormat = chosen.format;
        PictureType = chosen.type;
        Picture = content.mid(dataAt);
        break;
    }
    return true;
}
