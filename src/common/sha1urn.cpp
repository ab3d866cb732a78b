// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/sha1urn.h"

#include "common/localnames.h"

#include <QCryptographicHash>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The 32 base32 symbols in RFC 4648 order: a 5-bit value v is written as kAlphabet[v].
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
const QString kPrefix = QStringLiteral("urn:sha1:");
constexpr qint64 kPiece = 256 * 1024;

// Maps a base32 symbol to its 5-bit value, reading lower-case letters as their capitals so that
// DigestOf accepts either case; -1 for any other character, including the padding '='.
int base32Value(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a';
    if (u >= '2' && u <= '7')
        return u - '2' + 26;
    return -1;
}

} // namespace

namespace Sha1Urn {

QString FromDigest(const QByteArray& digest)
{
    QString out = kPrefix;
    uint32_t buffer = 0;
    int bits = 0;
    // Bytes enter at the low end of the buffer and each full 5 bits leave from the top of what is
    // held. At most 12 bits are held at once, so bits shifted past 32 are never read. A 20-byte
    // digest gives 160 bits, exactly 32 symbols.
    for (const char c : digest) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 5) {
            out.append(QLatin1Char(kAlphabet[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    // Reached only for digests whose bit count is not a multiple of 5: the last bits are padded
    // with zeros on the right.
    if (bits > 0)
        out.append(QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 31]));
    return out;
}

std::optional<QByteArray> DigestOf(const QString& base32)
{
    // Any length but 32 is refused before decoding, so a valid text gives 20 bytes: each symbol
    // adds 5 bits, and a byte leaves whenever 8 are held.
    if (base32.size() != Base32Length)
        return std::nullopt;
    QByteArray out;
    uint32_t buffer = 0;
    int bits = 0;
    for (const QChar c : base32) {
        const int value = base32Value(c);
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | uint32_t(value);
        bits += 5;
        if (bits >= 8) {
            out.append(char((buffer >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    }
    // 32 characters carry 160 bits exactly: nothing is left over.
    return out;
}

QString Normalized(const QString& text)
{
    // The prefix is matched in any case, and decoding then re-encoding gives upper-case base32:
    // "URN:SHA1:abc..." comes back as "urn:sha1:ABC...".
    if (!text.startsWith(kPrefix, Qt::CaseInsensitive))
        return {};
    const std::optional<QByteArray> digest = DigestOf(text.mid(kPrefix.size()));
    return digest ? FromDigest(*digest) : QString();
}

QString OfFile(const QString& path)
{
    // Opened by its bytes: QFile would read a name that is not UTF-8 as another.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    QFile file;
    // Once the open succeeds, the QFile owns the descriptor and closes it; only a descriptor it
    // failed to take is closed here.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        // A read error gives an empty urn rather than the hash of part of the file.
        const qint64 got = file.read(piece.data(), kPiece);
        if (got < 0)
            return {};
        if (got == 0)
            break;
        hash.addData(QByteArrayView(piece.constData(), got));
    }
    return FromDigest(hash.result());
}

} // namespace Sha1Urn
