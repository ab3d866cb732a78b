// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instancemessage.h"

#include <algorithm>

namespace {

// The header names the request and its version. Decode accepts only this exact first line.
const QByteArray kHeader = "TAVRIN-SHOW 1";

bool isPrintableWord(const QByteArray& line)
{
    // Only bytes above the space and below DEL pass. Percent encoding produces nothing else, so
    // any other byte marks a message that was not built by Encode.
    return std::all_of(line.begin(), line.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

namespace InstanceMessage {

std::optional<QByteArray> Encode(const QStringList& arguments)
{
    if (arguments.size() > MaxArguments)
        return std::nullopt;
    QByteArray message = kHeader + '\n';
    for (const QString& argument : arguments)
        message += '=' + argument.toUtf8().toPercentEncoding() + '\n';
    message += '\n';
    // The size is checked on the finished message, with the ending empty line included.
    if (message.size() > MaxSize)
        return std::nullopt;
    return message;
}

bool IsComplete(const QByteArray& received)
{
    // A message with no arguments, "TAVRIN-SHOW 1\n\n", is also complete.
    return received.endsWith("\n\n");
}

std::optional<QStringList> Decode(const QByteArray& message)
{
    if (message.size() > MaxSize || !IsComplete(message))
        return std::nullopt;
    // Without the final empty line's LF, the lines are split at each LF.
    const QList<QByteArray> lines = message.chopped(2).split('\n');
    // For example, "TAVRIN-SHOW 1\n=x\n\n" loses its last two bytes and splits into two lines: the
    // header and one argument.
    if (lines.isEmpty() || lines.front() != kHeader || lines.size() - 1 > MaxArguments)
        return std::nullopt;
    QStringList arguments;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].startsWith('=') || !isPrintableWord(lines[i]))
            return std::nullopt;
        // mid(1) drops the leading "=", so an argument line of just "=" decodes to an empty
        // argument.
        const QByteArray bytes = QByteArray::fromPercentEncoding(lines[i].mid(1));
        const QString text = QString::fromUtf8(bytes);
        // Bytes that are not UTF-8 do not survive the round trip.
        if (text.toUtf8() != bytes)
            return std::nullopt;
        arguments << text;
    }
    return arguments;
}

} // namespace InstanceMessage
