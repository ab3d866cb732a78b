// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// The request a second start of the program sends to the running one over the local socket
// beside the lock: show your window, with the second start's arguments (later, magnet links to
// open). Lines end in LF: the first names the request and its version, each following line is
// one argument, percent-encoded UTF-8 so it is printable ASCII without blanks, and an empty line
// ends the message. An argument line begins with "=", so an empty argument is not an empty line.
//
//     TAVRIN-SHOW 1
//     =magnet%3A%3Fxt%3Durn%3Asha1%3A...
//     <empty line>
namespace InstanceMessage {

inline constexpr qsizetype MaxSize = 64 * 1024;
inline constexpr qsizetype MaxArguments = 64;

// Null when the arguments do not fit into MaxSize and MaxArguments.
std::optional<QByteArray> Encode(const QStringList& arguments);
// The arguments of one whole message; nothing when the bytes are not one.
std::optional<QStringList> Decode(const QByteArray& message);
// True once the bytes received so far hold a whole message (they may still be a bad one).
bool IsComplete(const QByteArray& received);

} // namespace InstanceMessage
