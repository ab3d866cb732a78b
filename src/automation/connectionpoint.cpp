// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/connectionpoint.h"

HResult ConnectionPoint::advise(Dispatch* sink, uint32_t* cookie)
{
    if (!sink || !cookie)
        return HResult::failure(QStringLiteral("No sink to advise"));
    *cookie = m_nextCookie++;
    m_sinks[*cookie] = sink;
    return HResult::ok();
}

HResult ConnectionPoint::unadvise(uint32_t cookie)
{
    if (m_sinks.erase(cookie) == 0)
        return HResult::failure(QStringLiteral("No advise with cookie %1").arg(cookie));
    return HResult::ok();
}

HResult ConnectionPoint::fire(int32_t dispId, std::initializer_list<Variant> args)
{
    return fire(dispId, DispParams::positional(args));
}

HResult ConnectionPoint::fire(int32_t dispId, const DispParams& params)
{
    HResult first;
    // A sink may advise or unadvise sinks while it handles the event, its own or another's
    // (whose owner may then be gone): the event goes to the sinks advised when it began that
    // are still advised at their turn.
    std::vector<uint32_t> cookies;
    for (const auto& [cookie, sink] : m_sinks)
        cookies.push_back(cookie);
    for (uint32_t cookie : cookies) {
        const auto advised = m_sinks.find(cookie);
        if (advised == m_sinks.end())
            continue;
        const HResult outcome = advised->second->invoke(dispId, DispatchMethod, params, nullptr);
        if (outcome.failed() && first.succeeded())
            first = outcome;
    }
    return first;
}

ConnectionPoint& ConnectionPointContainer::add(QUuid iid)
{
    auto& point = m_points[iid];
    if (!point)
        point = std::make_unique<ConnectionPoint>(iid);
    return *point;
}

HResult ConnectionPointContainer::find(QUuid iid, ConnectionPoint** point)
{
    const auto found = m_points.find(iid);
    *point = found == m_points.end() ? nullptr : found->second.get();
    return *point ? HResult::ok() : HResult::noInterface();
}
