#include "library/textarena.h"

#include "common/utf8.h"

TextArena::Span TextArena::add(std::string_view bytes)
{
    if (IsPlainUtf8(bytes))
        return append(bytes);
    const QByteArray read = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8();
    return append({read.constData(), size_t(read.size())});
}

TextArena::Span TextArena::add(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return append({utf8.constData(), size_t(utf8.size())});
}

TextArena::Span TextArena::append(std::string_view utf8)
{
    const Span span{uint32_t(m_bytes.size()), uint32_t(utf8.size())};
    m_bytes.append(utf8);
    return span;
}

QString TextArena::text(Span span) const
{
    return QString::fromUtf8(m_bytes.data() + span.at, qsizetype(span.size));
}
