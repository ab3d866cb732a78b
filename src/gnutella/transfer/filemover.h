// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/diskcalls.h"

#include <QString>

namespace gnutella {

// Moves a finished download into its folder so that the folder never holds a part of it: on
// the same file system one rename does it; across file systems the file is copied under a
// hidden name, flushed, and renamed into place only when whole. On any failure the source file
// stays as it was and nothing is left in the folder.
class FileMover final {
public:
    explicit FileMover(const DiskCalls& disk) : m_disk(disk) {}

    struct Moved {
        QString path; // where the file is now
        int error = 0; // errno of the failure, 0 when moved
    };
    // Moves from into folder (made when missing) under name, or under "name (2)" and so on
    // when that is taken.
    Moved move(const QString& from, const QString& folder, const QString& name) const;

private:
    int copyInto(const QString& from, const QString& target) const;

    const DiskCalls& m_disk;
};

} // namespace gnutella
