// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/magnetlink.h"

#include "common/sha1urn.h"

#include <QStringDecoder>
#include <QUrl>

namespace {

const QString kScheme = QStringLiteral("magnet:?");
const QString kBitprint = QStringLiteral("urn:bitprint:");

// Percent-decoding with "+" for a blank, as forms write it; nothing when the bytes are not UTF-8.
std::optional<QString> decoded(QString value)
{
    value.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QByteArray bytes = QByteArray::fromPercentEncoding(value.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// The SHA-1 urn an exact topic names, or an empty text.
QString sha1Of(const QString& topic)
{
    if (topic.startsWith(kBitprint, Qt::CaseInsensitive)) {
        // urn:bitprint:<32 characters of SHA-1>.<39 characters of Tiger tree root>
        const QString value = topic.mid(kBitprint.size());
        if (value.size() != 72 || value.at(32) != QLatin1Char('.'))
            return {};
        return Sha1Urn::Normalized(QStringLiteral("urn:sha1:") + value.left(32));
    }
    return Sha1Urn::Normalized(topic);
}

int64_t sizeOf(const QString& value)
{
    if (value.isEmpty() || value.size() > 18)
        return -1; // 18 digits stay below 2^63
    int64_t size = 0;
    for (const QChar c : value) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        size = size * 10 + (c.unicode() - '0');
    }
    return size;
}

// Whether a parameter's key is key, or key numbered ("xt.1").
bool isKey(const QString& found, const char* key)
{
    const QLatin1String name(key);
    if (found.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    if (!found.startsWith(name, Qt::CaseInsensitive) || found.size() < name.size() + 2 ||
        found.at(name.size()) != QLatin1Char('.'))
        return false;
    for (qsizetype i = name.size() + 1; i < found.size(); ++i)
        if (!found.at(i).isDigit())
            return false;
    return true;
}

} // namespace

QString MagnetLink::text() const
{
    QString link = kScheme + QStringLiteral("xt=") + sha1Urn;
    if (!name.isEmpty())
        link += QStringLiteral("&dn=") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    if (size >= 0)
        link += QStringLiteral("&xl=") + QString::number(size);
    return link;
}

std::optional<MagnetLink> MagnetLink::parse(const QString& text)
{
    const QString link = text.trimmed();
    if (link.size() > MaxLength || !link.startsWith(kScheme, Qt::CaseInsensitive))
        return std::nullopt;
    MagnetLink magnet;
    for (const QString& parameter : link.mid(kScheme.size()).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = parameter.left(equals);
        const std::optional<QString> value = decoded(parameter.mid(equals + 1));
        if (!value)
            continue;
        if (isKey(key, "xt")) {
            const QString urn = sha1Of(value->trimmed());
            if (urn.isEmpty())
                continue;
            if (!magnet.sha1Urn.isEmpty() && magnet.sha1Urn != urn)
                return std::nullopt; // two files in one link: which one is meant is unknown
            magnet.sha1Urn = urn;
        } else if (isKey(key, "dn") && magnet.name.isEmpty()) {
            magnet.name = value->trimmed().left(MaxNameLength);
        } else if (isKey(key, "xl") && magnet.size < 0) {
            magnet.size = sizeOf(value->trimmed());
        }
    }
    if (magnet.sha1Urn.isEmpty())
        return std::nullopt;
    return magnet;
}
