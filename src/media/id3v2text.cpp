// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/id3v2text.h"

#include <QStringDecoder>
#include <cstring>

namespace {

QString trimmedControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// UTF-16 code units from p, two bytes each, up to the first zero character.
QString utf16Text(const unsigned char* p, int pairs, bool bigEndianText)
{
    QString text;
    text.reserve(pairs);
    for (int i = 0; i < pairs; ++i) {
        const unsigned char a = p[2 * i];
        const unsigned char b = p[2 * i + 1];
        const char16_t code = bigEndianText ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
        if (code == 0)
            break;
        text.append(QChar(code));
    }
    return text;
}

} // namespace

QString DecodeID3v2Text(const unsigned char* content, int length)
{
    if (length == 0 || content[0] == 0) {
        // A Latin-1 byte is its character's code, so the controls and spaces around the text
        // are cut from the bytes, before the kept area's zeros are made characters.
        int begin = 0;
        int end = length;
        while (begin < end && content[begin] <= 32)
            ++begin;
        while (end > begin && content[end - 1] <= 32)
            --end;
        return QString::fromLatin1(reinterpret_cast<const char*>(content) + begin, end - begin);
    }

    const unsigned char* p = content + 1;
    if (content[0] == 3) {
        // UTF-8 up to its zero byte. A character cut at the end of the kept area is left out
        // rather than shown as a replacement character.
        const auto end = static_cast<const unsigned char*>(std::memchr(p, 0, size_t(length - 1)));
        const qsizetype bytes = end ? end - p : length - 1;
        QStringDecoder utf8(QStringDecoder::Utf8);
        return trimmedControls(utf8.decode(QByteArrayView(p, bytes)));
    }

    const int pairs = (length - 1) / 2;
    // Encoding 2 is big-endian UTF-16 without a mark.
    if (content[0] == 2)
        return trimmedControls(utf16Text(p, pairs, true));
    // Encoding 1 is UTF-16 with a byte-order mark; without a mark it is taken as little-endian.
    if (pairs > 0 && p[0] == 0xFE && p[1] == 0xFF)
        return trimmedControls(utf16Text(p + 2, pairs - 1, true));
    if (pairs > 0 && p[0] == 0xFF && p[1] == 0xFE)
        return trimmedControls(utf16Text(p + 2, pairs - 1, false));
    return trimmedControls(utf16Text(p, pairs, false));
}

int EndOfID3v2Text(uint8_t encoding, const unsigned char* content, int begin, int length)
{
    const bool wide = encoding == 1 || encoding == 2;
    for (int at = begin; at + (wide ? 1 : 0) < length; at += wide ? 2 : 1)
        if (content[at] == 0 && (!wide || content[at + 1] == 0))
            return at + (wide ? 2 : 1);
    return -1;
}
