// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/gnucdnaeventsbasesink.h"

#include <functional>

// The download events of the engine.
class TGnucDNAIDownloadEvent final : public TGnucDNAEventsBaseSink {
    Q_OBJECT
public:
    TGnucDNAIDownloadEvent(const QString& name, QObject* owner);

    static const QUuid IID;

    // The owner sets this; left empty, update events are still accepted and dropped. downloadId is
    // the event's first argument, read as an integer.
    std::function<void(TGnucDNAIDownloadEvent*, int32_t downloadId)> OnUpdate;

protected:
    // DoInvoke routes the contract's OnUpdate DispID to the handler above.
    HResult DoInvoke(int32_t dispId, const DispParams& params,
                     const std::vector<int>& map) override;
};
