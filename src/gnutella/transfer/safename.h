// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace gnutella {

// A name from the network as it may be shown or stored: without control characters, line and
// paragraph separators, lone surrogates, and invisible format characters (among them the
// direction overrides that make "song\u202e3pm.exe" look like "songexe.mp3").
QString PlainName(const QString& name);
// A peer's file name reduced to a plain file name that is safe to create in a folder: no
// folders, no "..", nothing PlainName removes, no leading dot, never empty, and at most
// MaxFileNameBytes in the file system's encoding, cut between characters (the extension kept),
// so that a prefix or a " (2)" still fits the file system's 255-byte limit.
constexpr qsizetype MaxFileNameBytes = 200;
QString SafeFileName(const QString& name);
// A folder from the network or the client ("Artist/Album") as a path under a folder of ours:
// split at '/' and '\', each part a SafeFileName, with parts of nothing but dots and
// spaces left out, so that it never leads outside; at most MaxFolderParts parts. Empty for none.
constexpr qsizetype MaxFolderParts = 8;
QString SafeFolder(const QString& folder);
// folder/name, or folder/"name (2).ext" and so on when that file exists: nothing is replaced.
QString UniquePath(const QString& folder, const QString& name);

} // namespace gnutella
