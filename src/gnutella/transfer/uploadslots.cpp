// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/uploadslots.h"

#include "gnutella/net/clock.h"

#include <algorithm>

namespace gnutella {

bool UploadSlots::mayTake(uint32_t address) const
{
    if (const auto resting = m_resting.find(address); resting != m_resting.end() && resting->second > now())
        return false;
    return std::count_if(m_holders.begin(), m_holders.end(),
                         [&](const Holder& h) { return h.address == address; }) < m_perAddress;
}

bool UploadSlots::take(const void* who, uint32_t address)
{
    const int free = m_count - int(m_holders.size());
    if (free <= 0 || !mayTake(address))
        return false;
    m_resting.erase(address);
    const auto place =
        std::find_if(m_line.begin(), m_line.end(), [who](const Holder& h) { return h.who == who; });
    // Those ahead in line who may take a slot come first: a free slot is who's if fewer of them
    // wait before it.
    const auto ahead =
        std::count_if(m_line.begin(), place, [this](const Holder& h) { return mayTake(h.address); });
    if (ahead >= free)
        return false;
    if (place != m_line.end())
        m_line.erase(place);
    m_holders.push_back({who, address});
    return true;
}

void UploadSlots::give(const void* who)
{
    std::erase_if(m_holders, [who](const Holder& h) { return h.who == who; });
}

void UploadSlots::takeBackForSlowness(const void* who)
{
    const auto holder = std::find_if(m_holders.begin(), m_holders.end(), [who](const Holder& h) { return h.who == who; });
    if (holder == m_holders.end())
        return;
    const qint64 at = now();
    if (m_resting.size() >= size_t(MostResting))
        std::erase_if(m_resting, [at](const auto& entry) { return entry.second <= at; });
    // Past the bound, the rest of those many addresses gives way to the newest.
    if (m_resting.size() >= size_t(MostResting))
        m_resting.erase(m_resting.begin());
    m_resting[holder->address] = at + m_restMs;
    m_holders.erase(holder);
}

int UploadSlots::wait(const void* who, uint32_t address)
{
    const auto place =
        std::find_if(m_line.begin(), m_line.end(), [who](const Holder& h) { return h.who == who; });
    if (place != m_line.end())
        return int(place - m_line.begin()) + 1;
    if (int(m_line.size()) >= MostWaiting)
        return 0;
    m_line.push_back({who, address});
    return int(m_line.size());
}

void UploadSlots::leave(const void* who)
{
    std::erase_if(m_line, [who](const Holder& h) { return h.who == who; });
}

} // namespace gnutella
