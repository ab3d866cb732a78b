// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/transfer.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace gnutella {

// The downloads' state file, a JSON document: each download with its held chunks (a bit each),
// the bytes on disk of the chunks not yet whole, and its sources not banned. Pure functions of
// bytes and downloads; reading and writing the file is the manager's.
class DownloadStateCodec final {
public:
    // The largest state file taken.
    static constexpr qint64 MaxBytes = 16 * 1024 * 1024;

    static QByteArray Encode(const std::vector<const Transfer*>& downloads);
    // The downloads a state file keeps, within the limits of a live download: a size a hit could
    // state, each id once, at most Transfer::MostSources sources each host once, and a partial
    // file that is a plain file name in partialsFolder. Finished downloads were handed over and
    // are left out; a download that was running is pending again.
    static std::vector<Transfer> Decode(const QByteArray& bytes, const QString& partialsFolder);
};

} // namespace gnutella
