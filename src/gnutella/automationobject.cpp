// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/automationobject.h"

HResult AutomationObject::invoke(int32_t dispId, int flags, const DispParams& params,
                                 Variant* result)
{
    // Arguments come last first; the engine takes positional arguments only.
    const Args args(params.args.rbegin(), params.args.rend());
    try {
        // A property put needs a registered put and exactly one argument; result is left
        // untouched.
        if (flags & DispatchPropertyPut) {
            const auto put = m_puts.find(dispId);
            if (put == m_puts.end())
                return HResult::memberNotFound();
            if (args.size() != 1)
                return HResult::badParamCount();
            put->second(args.front());
            return HResult::ok();
        }
        const auto found = m_methods.find(dispId);
        if (found == m_methods.end())
            return HResult::memberNotFound();
        // The argument count must equal the count given to method() exactly; there are no optional
        // arguments.
        if (int(args.size()) != found->second.argumentCount)
            return HResult::badParamCount();
        // The body always runs; its value is copied out only when the caller passed a result
        // pointer.
        const Variant value = found->second.body(args);
        if (result)
            *result = value;
        return HResult::ok();
    } catch (const EngineFailure& failure) {
        // Only EngineFailure becomes a failure result carrying its message; other exceptions are
        // not caught here.
        return HResult::failure(failure.message);
    }
}

ConnectionPointContainer* AutomationObject::connectionPoints()
{
    // This stays null until events() is first called, so an object that raises no events has no
    // container.
    return m_points.get();
}

void AutomationObject::method(int32_t dispId, int argumentCount, Method body)
{
    // Registering the same DispID again replaces its earlier entry; property() below behaves the
    // same way.
    m_methods[dispId] = Entry{argumentCount, std::move(body)};
}

void AutomationObject::property(int32_t dispId, Put body)
{
    m_puts[dispId] = std::move(body);
}

ConnectionPoint& AutomationObject::events(QUuid iid)
{
    // The container is created on first use and then shared by every interface added after it.
    if (!m_points)
        m_points = std::make_unique<ConnectionPointContainer>();
    return m_points->add(iid);
}
