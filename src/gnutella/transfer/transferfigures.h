// SPDX-License-Identifier: GPL-3.0-or-later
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
    // Where it waits, when a source put it in its queue: the place the source gave (0 when it
    // did not say), the source, and when it is asked again (ms since 1970 UTC; 0: not known).
    int queuePosition = 0;
    QString queueHost;
    qint64 nextTryAt = 0;
    QString finalName;
    QString partialPath;
};

} // namespace gnutella

Q_DECLARE_METATYPE(gnutella::TransferFigures)
