// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/textarena.h"

#include "common/utf8.h"

#include <QStringDecoder>

TextArena::Span TextArena::add(std::string_view bytes)
{
    if (IsPlainUtf8(bytes))
        return addExact(bytes);
    return add(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

TextArena::Span TextArena::add(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return addExact({utf8.constData(), size_t(utf8.size())});
}

TextArena::Span TextArena::addExact(std::string_view bytes)
{
    const Span span{uint32_t(m_bytes.size()), uint32_t(bytes.size())};
    m_bytes.append(bytes);
    return span;
}

QString TextArena::text(Span span) const
{
    // A text kept may begin with U+FEFF (bytes read with a second byte order mark, or a QString
    // that began so), which QString::fromUtf8 would take for a mark and drop.
    const std::string_view kept = view(span);
    if (!kept.starts_with("\xEF\xBB\xBF"))
        return QString::fromUtf8(kept.data(), qsizetype(kept.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(kept.data(), qsizetype(kept.size())));
}
