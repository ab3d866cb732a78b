// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/downloadstatefile.h"

#include "gnutella/transfer/downloadstatecodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace gnutella {

QString DownloadStateFile::path() const
{
    return m_folder + QLatin1String("/tavrin-downloads.json");
}

void DownloadStateFile::save(const QByteArray& encoded) const
{
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // open or write leaves the previous state in place.
    QSaveFile file(path());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(encoded);
        file.commit();
    }
}

std::vector<Transfer> DownloadStateFile::load() const
{
    QFile file(path());
    // A missing, unreadable or oversized file yields no downloads.
    if (!file.open(QIODevice::ReadOnly) || file.size() > DownloadStateCodec::MaxBytes)
        return {};
    std::vector<Transfer> downloads = DownloadStateCodec::Decode(file.readAll(), m_folder);
    for (Transfer& t : downloads)
        if (QFileInfo(t.partialPath).size() != t.size)
            t.clearChunks();
    return downloads;
}

} // namespace gnutella
