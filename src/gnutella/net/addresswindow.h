// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/timewindow.h"

#include <QHash>

namespace gnutella {

// How often each address did one thing over the last while: a limit that a stranger cannot
// get round by coming back again and again.
class AddressWindow final {
public:
    explicit AddressWindow(qint64 windowMilliseconds) : m_windowMs(windowMilliseconds) {}

    // Counts one more from ip at time now (milliseconds) unless ip reached most within the
    // window already; says whether it was counted.
    bool take(uint32_t ip, qint64 now, int most);

private:
    void forgetOver(qint64 now);

    qint64 m_windowMs;
    QHash<uint32_t, TimeWindow> m_windows;
};

} // namespace gnutella
