// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonline.h"

#include <cmath>

namespace {

QByteArray quoted(const QString& text)
{
    QByteArray out("\"");
    for (const char c : text.toUtf8()) {
        // The unsigned copy matters because char may be signed: UTF-8 continuation bytes would
        // then be negative and would wrongly pass the below-0x20 test.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20)
                out += "\\u00" + QByteArray::number(byte, 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    return out + "\"";
}

} // namespace

// Appends one key:value pair, with a comma only before the second and later pairs; the value is
// inserted as given, so every caller must pass text that is already valid JSON.
JsonLine& JsonLine::raw(const char* key, const QByteArray& json)
{
    if (!m_body.isEmpty())
        m_body += ',';
    m_body += quoted(QString::fromLatin1(key)) + ':' + json;
    return *this;
}

JsonLine& JsonLine::add(const char* key, const QString& value)
{
    return raw(key, quoted(value));
}

JsonLine& JsonLine::add(const char* key, const char* value)
{
    return raw(key, quoted(QString::fromUtf8(value)));
}

JsonLine& JsonLine::add(const char* key, bool value)
{
    return raw(key, value ? "true" : "false");
}

JsonLine& JsonLine::add(const char* key, long long value)
{
    return raw(key, QByteArray::number(value));
}

JsonLine& JsonLine::add(const char* key, double value)
{
    // NaN and infinity have no JSON form, so they are written as null; other values keep 15
    // significant digits.
    return raw(key, std::isfinite(value) ? QByteArray::number(value, 'g', 15) : "null");
}

// The nested object's text is copied at the time of the call, so later additions to that object do
// not appear here.
JsonLine& JsonLine::add(const char* key, const JsonLine& object)
{
    return raw(key, object.text());
}
