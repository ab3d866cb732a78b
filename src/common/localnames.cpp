// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/localnames.h"

#include "common/utf8.h"

namespace {

constexpr char16_t kStrayBase = 0xDC00;

// Whether the unit at i stands for a stray byte: a low surrogate of U+DC80 to U+DCFF that is not
// the second half of a pair.
bool strayAt(QStringView name, qsizetype i)
{
    const char16_t unit = name[i].unicode();
    return unit >= 0xDC80 && unit <= 0xDCFF && (i == 0 || !name[i - 1].isHighSurrogate());
}

} // namespace

QString DecodeFileName(std::string_view bytes)
{
    if (IsPlainUtf8(bytes))
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Read character by character, so that a leading U+FEFF stays too.
    QString name;
    name.reserve(qsizetype(bytes.size()));
    while (!bytes.empty()) {
        char32_t code = 0;
        const size_t length = Utf8Char(bytes, code);
        if (length == 0) {
            name += QChar(char16_t(kStrayBase + static_cast<unsigned char>(bytes.front())));
            bytes.remove_prefix(1);
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(char16_t(code));
        }
        bytes.remove_prefix(length);
    }
    return name;
}

QString DecodeFileName(const char* bytes)
{
    return DecodeFileName(std::string_view(bytes));
}

QByteArray EncodeFileName(QStringView name)
{
    if (!HasStrayBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size() * 3);
    qsizetype run = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!strayAt(name, i))
            continue;
        bytes += name.mid(run, i - run).toUtf8();
        bytes += char(name[i].unicode() - kStrayBase);
        run = i + 1;
    }
    bytes += name.mid(run).toUtf8();
    return bytes;
}

bool HasStrayBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (strayAt(name, i))
            return true;
    return false;
}

QString ShownFileName(const QString& name)
{
    if (!HasStrayBytes(name))
        return name;
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (strayAt(name, i))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}
