// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/keptstate.h"

#include "gnutella/transfer/downloadstatecodec.h"
#include "gnutella/transfer/downloadstatefile.h"

namespace gnutella {

bool KeptState::write(const QString& partials, Downloads& downloads)
{
    m_dirty = false;
    if (partials.isEmpty())
        return false;
    std::vector<const Transfer*> list;
    std::vector<int> written;
    for (auto& [id, d] : downloads) {
        // The chunks are on disk before the state says they are.
        if (const int fd = d->partial.takeUnsynced(); fd >= 0)
            written.push_back(fd);
        d->savedReceived = d->transfer.received();
        list.push_back(&d->transfer);
    }
    m_writer.write(partials, DownloadStateCodec::Encode(list), std::move(written));
    return true;
}

void KeptState::read(const QString& partials, const DiskCalls& disk, Downloads& downloads)
{
    for (Transfer& t : DownloadStateFile(partials).load()) {
        if (downloads.count(t.id))
            continue;
        auto kept = std::make_unique<KeptDownload>(disk);
        kept->transfer = std::move(t);
        kept->savedReceived = kept->transfer.received();
        downloads[kept->transfer.id] = std::move(kept);
    }
}

} // namespace gnutella
