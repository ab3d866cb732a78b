// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Class-level whole-file helpers; never instantiated.
class TFileUtils final {
public:
    TFileUtils() = delete;

    // The whole content, byte for byte; empty when the file is missing or cannot be read
    // completely.
    static QByteArray LoadFileText(const QString& path);

    // Writes text as the file's whole content. The new content goes to a temporary file in the
    // same folder, which then replaces the old file, so a failed write leaves the old content
    // in place. True when the file was written completely.
    static bool SaveFileText(const QString& path, const QByteArray& text);

    // Why no file can be made in the folder (the system's reason), or an empty string when one
    // can: a file is made and removed again, which also catches read-only disks.
    static QString FolderWriteProblem(const QString& folder);
};
