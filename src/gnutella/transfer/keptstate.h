// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/keptdownload.h"
#include "gnutella/transfer/statewriter.h"

#include <map>
#include <memory>

namespace gnutella {

// The downloads' state file as the download manager keeps it: a change marks the state to be
// written (within a round of the scheduler, so a burst of changes costs one write), and writing
// hands it, with the partial files whose bytes must reach the disk first, to the state writer.
class KeptState final {
public:
    using Downloads = std::map<int32_t, std::unique_ptr<KeptDownload>>;

    void changed() { m_dirty = true; }
    bool dirty() const { return m_dirty; }
    // Hands the state of downloads over to be written to the partials folder; false without
    // a partials folder, where nothing is written.
    bool write(const QString& partials, Downloads& downloads);
    // Adds the downloads the state file of the partials folder keeps that downloads lacks.
    static void read(const QString& partials, const DiskCalls& disk, Downloads& downloads);

private:
    bool m_dirty = false;
    // Writes the state off this thread; the last one, handed over as this ends, before it goes.
    StateWriter m_writer;
};

} // namespace gnutella
