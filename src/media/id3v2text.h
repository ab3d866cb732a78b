// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// The text of an ID3v2 frame content: its encoding byte (0 ISO-8859-1, 1 UTF-16 with a
// byte-order mark, 2 big-endian UTF-16, 3 UTF-8) then the text, up to its first zero
// character, with controls and blanks cut from both ends.
QString DecodeID3v2Text(const unsigned char* content, int length);

// The offset behind the zero character that ends a text of the given encoding starting at
// offset begin of content, or -1 when the content ends first. A UTF-16 text ends with two zero
// bytes on a character boundary.
int EndOfID3v2Text(uint8_t encoding, const unsigned char* content, int begin, int length);
