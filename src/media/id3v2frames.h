// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>

class FileReader;

// One frame header of an ID3v2 tag.
struct ID3v2Frame {
    unsigned char id[4] = {}; // three characters and a zero in a 2.2 tag
    int64_t contentOffset = 0;
    int64_t size = 0;        // as the header declares it: it may reach past the tag's end
    uint8_t formatFlags = 0; // the second flags byte (2.3 and 2.4); 0 in a 2.2 tag
};

// Walks the frame headers of an ID3v2 tag (2.2, 2.3 and 2.4) in the order they lie, from behind
// the tag header and any extended header, up to padding or the tag's end.
class ID3v2Frames final {
public:
    // version and flags are bytes 3 and 5 of the tag header; tagEnd is the tag's size with its
    // header.
    ID3v2Frames(FileReader& file, uint8_t version, uint8_t flags, int64_t tagEnd);

    // The next frame's header; false at padding, at the tag's end or on a read error.
    bool next(ID3v2Frame& frame);

    static constexpr int kTagHeaderLength = 10;

private:
    bool leadsToFrame(int64_t next);

    FileReader& m_file;
    uint8_t m_version;
    int64_t m_tagEnd;
    int64_t m_offset = kTagHeaderLength;
};

// The header of the ID3v2 tag (2.2, 2.3 or 2.4) at a file's start.
struct ID3v2TagHeader {
    uint8_t version = 0;
    uint8_t flags = 0;
    // The tag's size with its header, cut at the file's end.
    int64_t end = 0;
};

enum class ID3v2Start { Unreadable, NoTag, Tag };
// Reads the first bytes of a file: whether they could be read and begin a tag of a known version.
ID3v2Start ReadID3v2TagHeader(FileReader& file, ID3v2TagHeader& header);

// Where a frame's content lies behind the bytes its format flags put in front of it (a group
// byte, a data length), and whether it is unsynchronised.
struct ID3v2Content {
    int64_t offset = 0;
    int64_t size = 0;
    bool unsynchronised = false;
};

// False for a frame that is compressed or encrypted, reaches past the tag's end (it is damaged),
// or holds nothing. version is the tag's; tagUnsynchronised its header's flag.
bool LocateID3v2Content(const ID3v2Frame& frame, uint8_t version, bool tagUnsynchronised, int64_t tagEnd,
                        ID3v2Content& content);

// Undoes unsynchronisation: every zero byte a tagger put behind 0xFF is taken out.
void ResynchroniseID3v2(QByteArray& bytes);
