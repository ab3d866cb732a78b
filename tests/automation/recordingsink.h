// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "automation/dispatch.h"

#include <functional>
#include <vector>

// An object that keeps every call it receives exactly as it arrived and answers each with the
// same outcome and value, so that a test sees what the caller or the connection point sent.
class RecordingSink final : public Dispatch {
public:
    struct Call {
        int32_t dispId;
        int flags;
        DispParams params;
        bool wantsResult;
    };

    HResult invoke(int32_t dispId, int flags, const DispParams& params, Variant* result) override;

    std::vector<Call> calls;
    HResult answer;
    Variant value;
    // Runs inside each call, before it answers: what the sink does while it handles an event.
    std::function<void()> during;
};
