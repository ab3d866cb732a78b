// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/transfer.h"

#include <QString>
#include <vector>

namespace gnutella {

// The downloads' state file in the partials folder: written whole or not at all, and read back
// within the limits of a live download.
class DownloadStateFile final {
public:
    explicit DownloadStateFile(QString partialsFolder) : m_folder(std::move(partialsFolder)) {}

    // Replaces the file with the downloads as the codec encoded them.
    void save(const QByteArray& encoded) const;
    // The downloads kept there; chunks count as held only where the partial file is whole.
    std::vector<Transfer> load() const;

private:
    QString path() const;

    QString m_folder;
};

} // namespace gnutella
