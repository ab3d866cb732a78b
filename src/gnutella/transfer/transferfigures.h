#pragma once

#include "gnutella/transfer/transfer.h"

#include <QMetaType>
#include <QString>

namespace gnutella {

// The live figures of a download, as the client reads them.
struct TransferFigures {
    int32_t id = 0;
    int state = Transfer::Pending;
    int64_t received = 0;
    int64_t size = 0;
    int hostsKnown = 0;
    int hostsActive = 0;
    int32_t rate = 0; // bytes a second
    int32_t secondsLeft = 0;
    bool queued = false; // waiting for a free slot or a source
    QString finalName;
    QString partialPath;
};

} // namespace gnutella

Q_DECLARE_METATYPE(gnutella::TransferFigures)
