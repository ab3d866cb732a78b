// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/gnucdnaeventsbasesink.h"

#include <functional>

// The search events of the engine.
class TGnucDNAISearchEvent final : public TGnucDNAEventsBaseSink {
    Q_OBJECT
public:
    TGnucDNAISearchEvent(const QString& name, QObject* owner);

    static const QUuid IID;

    using SearchResultHandler = std::function<void(TGnucDNAISearchEvent*, int32_t searchId,
                                                   int32_t resultId)>;
    using SearchHandler = std::function<void(TGnucDNAISearchEvent*, int32_t searchId)>;
    // OnUpdate and OnResult have the same signature, so DoInvoke's searchResult helper can raise
    // either of them.
    SearchResultHandler OnUpdate;
    SearchResultHandler OnResult;
    // OnRefresh, OnProgress and OnPaused each take only the search id.
    SearchHandler OnRefresh;
    // state and progress are passed on as the engine sent them, as integers.
    std::function<void(TGnucDNAISearchEvent*, int32_t searchId, int32_t state, int32_t progress)>
        OnBrowseUpdate;
    SearchHandler OnProgress;
    SearchHandler OnPaused;

protected:
    HResult DoInvoke(int32_t dispId, const DispParams& params,
                     const std::vector<int>& map) override;
};
