// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the program does to a file on the disk, the file named by a path as DecodeFileName reads
// names: so that a name that is not UTF-8 reaches its own file, and no other.
namespace LocalFiles {

// Whether the path leads to something (a link is followed).
bool Exists(const QString& path);
// Whether both paths lead to one file (a name on a file system that ignores letter case, a link).
bool SameFile(const QString& a, const QString& b);
// Renames a file, never over another file; the system's reason in error when it cannot.
bool Rename(const QString& from, const QString& to, QString& error);
// Moves a file to the desktop's trash, where a file manager can put it back where it was.
bool MoveToTrash(const QString& path);

} // namespace LocalFiles
