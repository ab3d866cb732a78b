// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/id3v2frames.h"

#include "media/filereader.h"

#include <algorithm>
#include <cstring>

namespace {

bool isUpper(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isFrameIdChar(unsigned char c)
{
    return isUpper(c) || (c >= '0' && c <= '9');
}

uint32_t bigEndian(const unsigned char* b, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | b[i];
    return value;
}

// A synchsafe number keeps 7 bits in each byte; a byte with its top bit set makes it invalid.
bool synchsafe(const unsigned char* b, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (b[i] & 0x80)
            return false;
        value = (value << 7) | b[i];
    }
    return true;
}

} // namespace

ID3v2Frames::ID3v2Frames(FileReader& file, uint8_t version, uint8_t flags, int64_t tagEnd)
    : m_file(file), m_version(version), m_tagEnd(tagEnd)
{
    // Flag bit 6 of a 2.3 or 2.4 tag announces an extended header in front of the frames. Its
    // size is a plain number that leaves out its own four bytes in 2.3, and a synchsafe number
    // of the whole extended header in 2.4.
    if (m_version == 2 || !(flags & 0x40))
        return;
    unsigned char size[4];
    uint32_t length = 0;
    if (m_file.read(m_offset, size, 4) != 4)
        m_offset = m_tagEnd;
    else if (m_version == 3)
        m_offset += int64_t(bigEndian(size, 4)) + 4;
    else if (synchsafe(size, length))
        m_offset += length;
    else
        m_offset = m_tagEnd;
}

// A frame size in a 2.4 tag is right when it leads to another frame header, to padding or to
// the end of the frames.
bool ID3v2Frames::leadsToFrame(int64_t next)
{
    if (next == m_tagEnd || next == m_tagEnd - kTagHeaderLength)
        return true;
    if (next > m_tagEnd - 4)
        return false;
    unsigned char id[4];
    if (m_file.read(next, id, 4) != 4)
        return false;
    return id[0] == 0 ||
           (isUpper(id[0]) && isFrameIdChar(id[1]) && isFrameIdChar(id[2]) && isFrameIdChar(id[3]));
}

bool ID3v2Frames::next(ID3v2Frame& frame)
{
    if (m_offset >= m_tagEnd)
        return false;
    const bool v2 = m_version == 2;
    const int headerLength = v2 ? 6 : 10;
    unsigned char header[10];
    if (m_file.read(m_offset, header, size_t(headerLength)) != headerLength || !isUpper(header[0]))
        return false; // a read error, or padding
    frame.contentOffset = m_offset + headerLength;
    // Offsets are 64-bit: a frame size near 4 GiB moves past the tag's end instead of wrapping.
    frame.size = v2 ? bigEndian(header + 3, 3) : bigEndian(header + 4, 4);
    if (m_version == 4) {
        // 2.4 sizes are synchsafe, though some taggers wrote plain numbers there.
        uint32_t safe = 0;
        if (synchsafe(header + 4, safe) && safe != frame.size &&
            (leadsToFrame(frame.contentOffset + safe) || !leadsToFrame(frame.contentOffset + frame.size)))
            frame.size = safe;
    }
    std::memcpy(frame.id, header, v2 ? 3 : 4);
    frame.id[3] = v2 ? 0 : header[3];
    frame.formatFlags = v2 ? 0 : header[9];
    m_offset = frame.contentOffset + frame.size;
    return true;
}

bool LocateID3v2Content(const ID3v2Frame& frame, uint8_t version, bool tagUnsynchronised, int64_t tagEnd,
                        ID3v2Content& content)
{
    if (frame.contentOffset + frame.size > tagEnd)
        return false;
    content = {frame.contentOffset, frame.size, tagUnsynchronised};
    if (version == 3) {
        // Compressed or encrypted frames are left; a group byte precedes the content.
        if (frame.formatFlags & 0xC0)
            return false;
        if (frame.formatFlags & 0x20)
            content.offset += 1;
    } else if (version == 4) {
        if (frame.formatFlags & 0x0C)
            return false;
        content.unsynchronised = content.unsynchronised || (frame.formatFlags & 0x02);
        // A group byte, then a four-byte data length, may precede the content.
        content.offset += (frame.formatFlags & 0x40 ? 1 : 0) + (frame.formatFlags & 0x01 ? 4 : 0);
    }
    content.size = frame.contentOffset + frame.size - content.offset;
    return content.size > 0;
}

void ResynchroniseID3v2(QByteArray& bytes)
{
    qsizetype out = 0;
    for (qsizetype in = 0; in < bytes.size(); ++in) {
        bytes[out++] = bytes[in];
        if (uint8_t(bytes[in]) == 0xFF && in + 1 < bytes.size() && bytes[in + 1] == 0)
            ++in;
    }
    bytes.truncate(out);
}

ID3v2Start ReadID3v2TagHeader(FileReader& file, ID3v2TagHeader& header)
{
    unsigned char bytes[ID3v2Frames::kTagHeaderLength];
    if (!file.isOpen() || file.read(0, bytes, sizeof bytes) != qsizetype(sizeof bytes))
        return ID3v2Start::Unreadable;
    header.version = bytes[3];
    header.flags = bytes[5];
    if (std::memcmp(bytes, "ID3", 3) != 0 || header.version < 2 || header.version > 4)
        return ID3v2Start::NoTag;
    header.end = ID3v2Frames::kTagHeaderLength;
    for (int i = 6; i < 10; ++i)
        header.end += int64_t(bytes[i] & 0x7F) << (7 * (9 - i));
    header.end = std::min(header.end, file.size());
    return ID3v2Start::Tag;
}
