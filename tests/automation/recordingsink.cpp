// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordingsink.h"

HResult RecordingSink::invoke(int32_t dispId, int flags, const DispParams& params, Variant* result)
{
    calls.push_back({dispId, flags, params, result != nullptr});
    if (during)
        during();
    if (result)
        *result = value;
    return answer;
}
