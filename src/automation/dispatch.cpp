// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/dispatch.h"

DispParams DispParams::positional(std::initializer_list<Variant> natural)
{
    return positional(std::vector<Variant>(natural));
}

DispParams DispParams::positional(const std::vector<Variant>& natural)
{
    DispParams params;
    // Stored reversed, as automation expects: natural (a, b, c) becomes args c, b, a, with no
    // named arguments.
    params.args.assign(natural.rbegin(), natural.rend());
    return params;
}

Variant Dispatch::call(int32_t dispId, std::initializer_list<Variant> args)
{
    Variant result;
    // Asks for a method call with a result; a failure throws with its HResult, so the callers of
    // call need no check of their own.
    const HResult outcome = invoke(dispId, DispatchMethod, DispParams::positional(args), &result);
    if (outcome.failed())
        throw AutomationError(outcome);
    return result;
}

void Dispatch::put(int32_t dispId, const Variant& value)
{
    // The value goes in as the only positional argument, and no result is asked for.
    const HResult outcome = invoke(dispId, DispatchPropertyPut, DispParams::positional({value}),
                                   nullptr);
    if (outcome.failed())
        throw AutomationError(outcome);
}

AutomationError::AutomationError(const HResult& outcome)
    : std::runtime_error(outcome.text().toStdString()), result(outcome)
{
}
